// Builds a library holding this one function and none of the module's exports.
int VelornNotAPlugin() { return 0; }
