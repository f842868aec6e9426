// What the test host writes and reads, as careful Unix tools do: outputs
// through symlinks, onto devices and FIFOs, with modes kept, all or
// nothing, to standard output; settings and keep masks from pipes; file
// names that are not UTF-8.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/HostFixture.h"
#include "uCSType/uCSType.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const Ring = "[Setup]\nType=1\nAspect rate=1\nColumns=5\nTwsit=1\n";

mode_t Mode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

// Names of the host's temporary files left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".velorn-", 0) == 0) names.push_back(entry.path().string());
  return names;
}

class HostFiles : public Host {
 protected:
  void SetUp() override {
    Dir.Write("ring.ini", Ring);
    ASSERT_EQ(Velorn({"run", File("ring.ini"), "-o", File("want.obj")}).Code, 0);
    Want = Slurp(File("want.obj"));
    ASSERT_FALSE(Want.empty());
  }
  std::string Want;  // the ring's OBJ file
};

// An output replaces what its name finally names, keeps what it can of it,
// and never turns a link or a device into a plain file.
TEST_F(HostFiles, WritesRespectWhatStandsThere) {
  const bool root = geteuid() == 0;
  fs::create_directory(Dir.Path / "real");
  Dir.Write("real/target.obj", "old");
  fs::create_symlink("real/target.obj", Dir.Path / "link.obj");
  fs::create_symlink("link.obj", Dir.Path / "chain.obj");
  fs::create_symlink("real/new.obj", Dir.Path / "dangling.obj");
  Dir.Write("private.obj", "old");
  chmod(File("private.obj").c_str(), 0600);
  Dir.Write("readonly.obj", "old");
  chmod(File("readonly.obj").c_str(), 0444);
  ASSERT_EQ(mkfifo(File("fifo.obj").c_str(), 0644), 0);
  if (root) {
    ASSERT_EQ(mknod(File("null.obj").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }

  struct Case {
    std::string output, replaced;  // the name given, and the file that must hold the mesh
    mode_t mode;                    // of the file written
  };
  const std::vector<Case> cases = {
      {"link.obj", "real/target.obj", 0644},  {"chain.obj", "real/target.obj", 0644},
      {"dangling.obj", "real/new.obj", 0640}, {"private.obj", "private.obj", 0600},
      {"fresh.obj", "fresh.obj", 0640},  // 0666 less the umask 027
  };
  for (const Case& c : cases) {
    const Result r = Velorn({"run", File("ring.ini"), "-o", File(c.output)}, "umask 027;");
    EXPECT_EQ(r.Code, 0) << c.output << r.Err;
    EXPECT_EQ(Slurp(File(c.replaced)), Want) << c.output;
    EXPECT_EQ(Mode(File(c.replaced)) & 07777, c.mode) << c.output;
  }
  EXPECT_TRUE(fs::is_symlink(Dir.Path / "link.obj"));
  EXPECT_TRUE(fs::is_symlink(Dir.Path / "chain.obj"));
  EXPECT_TRUE(fs::is_symlink(Dir.Path / "dangling.obj"));

  // A read-only file: only a user who could open it for writing (root)
  // replaces it, and it stays read-only.
  Result r = Velorn({"run", File("ring.ini"), "-o", File("readonly.obj")});
  if (root) {
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Slurp(File("readonly.obj")), Want);
    EXPECT_EQ(Mode(File("readonly.obj")) & 07777, 0444u);
  }

  // A FIFO is written, not replaced.
  r = Shell("cat " + Quote(File("fifo.obj")) + " >" + Quote(File("from-fifo")) + " & " +
            Command({"run", File("ring.ini"), "-o", File("fifo.obj")}) + "; code=$?; wait; exit $code");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(S_ISFIFO(Mode(File("fifo.obj"))));
  EXPECT_EQ(Slurp(File("from-fifo")), Want);
  if (root) {
    r = Velorn({"run", File("ring.ini"), "-o", File("null.obj")});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(S_ISCHR(Mode(File("null.obj")))) << "a copy of /dev/null stays a device";
  }

  // Names as long as the file system allows still get a temporary name.
  const std::string longest = std::string(251, 'n') + ".obj";
  r = Velorn({"run", File("ring.ini"), "-o", File(longest)});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Slurp(File(longest)), Want);
  EXPECT_TRUE(Leftovers(Dir.Path).empty());
  EXPECT_TRUE(Leftovers(Dir.Path / "real").empty());
}

// An unprivileged user cannot replace a file they could not write, nor
// write where they may not create files.
TEST_F(HostFiles, UnprivilegedUserCannotReplaceWhatTheyCannotWrite) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv to run the host as nobody";
  const fs::path shared = Dir.Path / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  chmod(Dir.Path.c_str(), 0755);
  Dir.Write("shared/mine.obj", "old");
  chown(File("shared/mine.obj").c_str(), 65534, 65534);
  chmod(File("shared/mine.obj").c_str(), 0444);
  chmod(File("ring.ini").c_str(), 0644);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  Result r = Shell(CommandAs(nobody, {"run", File("ring.ini"), "-o", File("shared/mine.obj")}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("cannot be replaced: Permission denied"), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(File("shared/mine.obj")), "old");
  EXPECT_EQ(Mode(File("shared/mine.obj")) & 07777, 0444u);
  r = Shell(CommandAs(nobody, {"run", File("ring.ini"), "-o", File("not-here.obj")}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_FALSE(fs::exists(File("not-here.obj")));
  // A file nobody may write, in a folder nobody may not: the reason is the
  // folder, where the replacement is made.
  Dir.Write("open.obj", "old");
  chmod(File("open.obj").c_str(), 0666);
  r = Shell(CommandAs(nobody, {"run", File("ring.ini"), "-o", File("open.obj")}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("the new file is made beside it, in " + Dir.Path.string()), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(File("open.obj")), "old");

  // All or nothing in a shared folder: another user's file, writable by
  // everyone, is still theirs to replace; the first output stays as it was.
  Dir.Write("shared/a.obj", "old a");
  chown(File("shared/a.obj").c_str(), 65534, 65534);
  Dir.Write("shared/b.stl", "old b");
  chmod(File("shared/b.stl").c_str(), 0666);
  r = Shell(CommandAs(nobody, {"run", File("ring.ini"), "-o", File("shared/a.obj"), "-o", File("shared/b.stl")}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("b.stl: cannot be replaced: it belongs to another user"), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(File("shared/a.obj")), "old a");
  EXPECT_EQ(Slurp(File("shared/b.stl")), "old b");

  // A link another user planted in a shared folder is not followed, not
  // even by root; one of the user's own, or of the folder's owner, is.
  Dir.Write("victim.obj", "precious");
  fs::create_symlink(File("victim.obj"), shared / "planted.obj");
  lchown(File("shared/planted.obj").c_str(), 65534, 65534);
  r = Velorn({"run", File("ring.ini"), "-o", File("shared/planted.obj")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("another user (uid 65534) owns in the shared folder"), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(File("victim.obj")), "precious");
  fs::create_symlink(File("victim.obj"), shared / "own.obj");
  r = Velorn({"run", File("ring.ini"), "-o", File("shared/own.obj")});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Slurp(File("victim.obj")), Want);
  // A module nobody may reach is named as that, not looked for elsewhere.
  fs::create_directory(Dir.Path / "private");
  Dir.Write("private/Velorn.qdx", "");
  chmod(File("private").c_str(), 0700);
  r = Shell(CommandAs(nobody, {"name", "--module", File("private/Velorn.qdx")}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("private/Velorn.qdx: Permission denied"), std::string::npos) << r.Err;
  // What nobody may write, nobody writes, with the usual mode.
  r = Shell("umask 022; " + CommandAs(nobody, {"run", File("ring.ini"), "-o", File("shared/theirs.obj")}));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Mode(File("shared/theirs.obj")) & 07777, 0644u);
  EXPECT_TRUE(Leftovers(shared).empty());
}

// Another user who shares a sticky folder with root attacks root's run:
// through a FIFO of theirs, swapped for a link while the run is busy, and
// through a link used as a folder on the way. Nothing is written through
// either, and a link is followed only as the kernel would follow it.
TEST_F(HostFiles, UnprivilegedAttackerPlantsNoWrite) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root and setpriv to act as another user";
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const fs::path shared = Dir.Path / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  chmod(Dir.Path.c_str(), 0755);
  fs::create_directory(Dir.Path / "only");
  Dir.Write("only/secret.obj", "root's");
  chmod(File("only").c_str(), 0700);
  const std::string secret = File("only/secret.obj");

  // Their FIFO is not written into; swapped for a link, nothing follows it.
  ASSERT_EQ(Shell(nobody + "mkfifo " + Quote(File("shared/out.obj"))).Code, 0);
  Result r = Velorn({"run", File("ring.ini"), "-o", File("shared/out.obj")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("belongs to another user (uid 65534)"), std::string::npos) << r.Err;
  ASSERT_EQ(Shell(nobody + "sh -c 'rm " + Quote(File("shared/out.obj")) + " && ln -s " + Quote(secret) + " " +
                  Quote(File("shared/out.obj")) + "'").Code, 0);
  r = Velorn({"run", File("ring.ini"), "-o", File("shared/out.obj")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("another user (uid 65534) owns in the shared folder"), std::string::npos) << r.Err;
  // Their plain file, writable by all, is not replaced either: the
  // replacement would stay theirs to change.
  ASSERT_EQ(Shell(nobody + "sh -c 'umask 0; echo theirs >" + Quote(File("shared/planted.obj")) + "'").Code, 0);
  r = Velorn({"run", File("ring.ini"), "-o", File("shared/planted.obj")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("belongs to another user (uid 65534)"), std::string::npos) << r.Err;
  EXPECT_EQ(Slurp(File("shared/planted.obj")), "theirs\n");

  // A link of theirs as a folder on the way: for outputs, the settings file
  // and the keep mask alike.
  Dir.Write("only/ring.ini", Ring);
  Dir.Write("only/mask.bin", std::string(257 * 257, '\0'));
  ASSERT_EQ(Shell(nobody + "ln -s " + Quote(File("only")) + " " + Quote(File("shared/build"))).Code, 0);
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"run", File("ring.ini"), "-o", File("shared/build/secret.obj")},
           {"run", File("ring.ini"), "--png", File("shared/build/secret.png")},
           {"run", File("shared/build/ring.ini"), "-o", File("mine.obj")},
           {"dump", File("ring.ini"), "--keep-mask", File("shared/build/mask.bin"), "-o", File("mine.bin")},
       }) {
    r = Velorn(args);
    EXPECT_EQ(r.Code, 1) << args[2];
    EXPECT_NE(r.Err.find("is a symbolic link " + File("shared/build") + " that another user (uid 65534) owns"),
              std::string::npos)
        << r.Err;
  }
  EXPECT_EQ(Slurp(secret), "root's");
  EXPECT_FALSE(fs::exists(File("only/secret.png")));
  EXPECT_FALSE(fs::exists(File("mine.obj")));
  // Root's own link there, as the kernel has it, is followed.
  fs::create_symlink(File("only"), shared / "root-build");
  r = Velorn({"run", File("ring.ini"), "-o", File("shared/root-build/secret.obj")});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Slurp(secret), Want);
  EXPECT_TRUE(Leftovers(shared).empty());
}

// A FIFO or device is written through the descriptor that was checked: a
// FIFO swapped for a link while the run is busy (here with a large preview
// picture) is never written through the link.
TEST_F(HostFiles, AFifoSwappedForALinkIsNotFollowed) {
  Dir.Write("victim.obj", "precious");
  ASSERT_EQ(mkfifo(File("out.obj").c_str(), 0644), 0);
  const std::string run = Command({"run", File("ring.ini"), "-o", File("out.obj"), "-o", File("other.stl"), "--png",
                                   File("p.png"), "--size", "2048"});
  // Once the second output is staged the first has been checked; then the
  // FIFO goes aside (read, should the run already wait for a reader) and a
  // link takes its name.
  const Result r = Shell(run + " & host=$!; until ls -a " + Quote(Dir.Path.string()) +
                         " | grep -q '^\\.velorn-'; do sleep 0.01; done; mv " + Quote(File("out.obj")) + " " +
                         Quote(File("aside.fifo")) + "; ln -s " + Quote(File("victim.obj")) + " " +
                         Quote(File("out.obj")) + "; cat " + Quote(File("aside.fifo")) + " >" +
                         Quote(File("from-fifo")) + " & reader=$!; wait $host; code=$?; kill $reader 2>/dev/null; "
                         "exit $code");
  EXPECT_EQ(Slurp(File("victim.obj")), "precious") << r.Err;
  if (r.Code == 0) {
    EXPECT_EQ(Slurp(File("from-fifo")), Want) << "the run reached the FIFO first: it wrote the FIFO";
  } else {
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("changed while the outputs were written"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(File("other.stl")));
  }
  EXPECT_TRUE(Leftovers(Dir.Path).empty());
}

// A working folder deeper than the system's longest path: the module still
// reads the settings file it is handed, never the default ring instead.
TEST_F(HostFiles, ADeepWorkingFolderReadsTheSettings) {
  Dir.Write("default.ini", "");
  ASSERT_EQ(Velorn({"run", File("default.ini"), "-o", File("default.obj")}).Code, 0);
  ASSERT_NE(Slurp(File("default.obj")), Want);
  const std::string segment(200, 'd');
  const std::string deep = "cd " + Quote(Dir.Path.string()) + " && for i in $(seq 25); do mkdir -p " + segment +
                           " && cd " + segment + " || exit 9; done && cp " + Quote(File("ring.ini")) + " . && ";
  Result r = Shell(deep + Command({"run", "ring.ini", "-o", "-", "--format", "obj"}));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out == Want) << "the settings file's ring, not the default one";
  r = Shell(deep + Command({"run", "ring.ini", "-o", "ring.obj"}) + " && cat ring.obj");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(r.Out.find(Want) != std::string::npos);
}

// Outputs are files, not names: one file named twice, or an input named as
// an output, is refused before anything is written.
TEST_F(HostFiles, OneFileIsOneOutput) {
  fs::create_directories(Dir.Path / "c");
  fs::create_directories(Dir.Path / "a");
  Dir.Write("c/real.obj", "old");
  fs::create_symlink("../c/real.obj", Dir.Path / "a/link.stl");
  fs::create_hard_link(Dir.Path / "c/real.obj", Dir.Path / "hard.stl");
  fs::create_symlink("../c/new.obj", Dir.Path / "a/new-link.stl");
  Dir.Write("mask.bin", std::string(257 * 257, '\0'));
  Dir.Write("r.obj", Ring);
  const std::string ini = File("ring.ini");
  const std::vector<std::vector<std::string>> cases = {
      {"run", ini, "-o", File("c/real.obj"), "-o", File("a/link.stl")},
      {"run", ini, "-o", File("c/real.obj"), "-o", File("hard.stl")},
      {"run", ini, "-o", File("c/x.obj"), "-o", Dir.Path.string() + "/./c/x.obj"},
      {"run", ini, "-o", File("c/x.obj"), "-o", Dir.Path.string() + "/a/../c/x.obj"},
      {"run", ini, "-o", File("c/new.obj"), "-o", File("a/new-link.stl")},
      {"run", File("r.obj"), "-o", File("r.stl"), "-o", File("r.obj")},
      {"run", File("r.obj"), "-o", File("r.obj")},
      {"dump", ini, "-o", ini},
      {"dump", ini, "--keep-mask", File("mask.bin"), "-o", File("mask.bin")},
  };
  for (const auto& args : cases) {
    const std::string all = args[args.size() - 3] + " " + args.back();
    const Result r = Velorn(args);
    EXPECT_EQ(r.Code, 2) << all << "\n" << r.Err;
    EXPECT_TRUE(r.Err.find("is the same file as output") != std::string::npos ||
                r.Err.find("which the command reads") != std::string::npos)
        << all << "\n" << r.Err;
  }
  EXPECT_EQ(Slurp(File("c/real.obj")), "old");
  EXPECT_EQ(Slurp(File("ring.ini")), Ring);
  EXPECT_EQ(Slurp(File("r.obj")), Ring);
  EXPECT_FALSE(fs::exists(File("r.stl")));
  EXPECT_FALSE(fs::exists(File("c/x.obj")));
  EXPECT_FALSE(fs::exists(File("c/new.obj")));
  EXPECT_TRUE(Leftovers(Dir.Path / "c").empty());
}

// A run that fails writes none of its outputs; standard output carries any
// mesh format, and its write errors are failures too.
TEST_F(HostFiles, AllOrNothingAndStandardOutput) {
  Result r = Velorn({"run", File("ring.ini"), "-o", File("first.obj"), "-o", File("no/dir/second.stl")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("second.stl"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(File("first.obj")));
  EXPECT_TRUE(Leftovers(Dir.Path).empty());

  for (const char* format : {"obj", "stl", "ply", "glb", "json"}) {
    const std::string file = File(std::string("ring.") + format);
    ASSERT_EQ(Velorn({"run", File("ring.ini"), "-o", file}).Code, 0) << format;
    r = Velorn({"run", File("ring.ini"), "-o", "-", "--format", format, "-o", File("also.obj")});
    EXPECT_EQ(r.Code, 0) << format << r.Err;
    EXPECT_TRUE(r.Out == Slurp(file)) << format << ": standard output holds exactly the file";
    EXPECT_EQ(Slurp(File("also.obj")), Want);
  }
  r = Velorn({"dump", File("ring.ini"), "-o", "-"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out.size(), static_cast<size_t>(SHAPE_BUFFER_SIZE));

  // A full standard output fails the run, whatever went there.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", File("ring.ini"), "-o", "-", "--format", "stl"},
        {"run", File("ring.ini")}, {"name"}, {"settings", "-o", "-"}, {"--help"}}) {
    r = Velorn(args, "exec >/dev/full;");
    EXPECT_EQ(r.Code, 1) << args[0];
  }
  r = Velorn({"run", File("ring.ini"), "-o", "-", "--format", "stl", "-o", File("kept.obj")}, "exec >/dev/full;");
  EXPECT_FALSE(fs::exists(File("kept.obj"))) << "standard output is written before the files are put in place";
  EXPECT_NE(r.Err.find("No space left"), std::string::npos) << r.Err;
  EXPECT_TRUE(Leftovers(Dir.Path).empty());

  // A socket as standard output (a service's often is) cannot be opened
  // again through /dev/stdout: a plain failure, which says so.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  r = Velorn({"settings", "-o", "/dev/stdout"}, "exec >&" + std::to_string(pair[0]) + ";");
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("output /dev/stdout: cannot be written: "), std::string::npos) << r.Err;
}

// SIGINT, SIGTERM and SIGHUP end a run without leaving temporary files or
// half its outputs. The run is held in writing to a FIFO nobody reads,
// after its other output is complete in a temporary file; the other output
// goes to this folder, and once to one whose path is longer than the system
// takes.
TEST_F(HostFiles, SignalsLeaveNoTemporaryFiles) {
  ASSERT_EQ(mkfifo(File("stuck.stl").c_str(), 0644), 0);
  const std::string segment(200, 'd');
  const std::string down = "cd " + Quote(Dir.Path.string()) + " && for i in $(seq 25); do ";
  ASSERT_EQ(Shell(down + "mkdir " + segment + " && cd " + segment + " || exit 9; done").Code, 0);
  const std::string deepFolder = down + "cd " + segment + " || exit 9; done";
  std::string deep = Dir.Path.string();
  for (int k = 0; k < 25; ++k) deep += "/" + segment;
  const struct {
    std::string Obj;
    std::function<std::string()> Left;  // the temporary files left where it goes
  } places[] = {
      {File("done.obj"), [&] { return Leftovers(Dir.Path).empty() ? "" : Leftovers(Dir.Path)[0]; }},
      {deep + "/done.obj", [&] { return Shell(deepFolder + " && ls -A | grep '^[.]velorn-'").Out; }},
  };
  for (const auto& place : places) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      std::vector<std::string> args = {HostPath(), "run", File("ring.ini"), "-o", place.Obj, "-o", File("stuck.stl")};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // Started with every signal at its default, as from a terminal.
      posix_spawnattr_t attr;
      posix_spawnattr_init(&attr);
      sigset_t all;
      sigfillset(&all);
      posix_spawnattr_setsigdefault(&attr, &all);
      sigset_t none;
      sigemptyset(&none);
      posix_spawnattr_setsigmask(&attr, &none);
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), nullptr, &attr, argv.data(), environ), 0);
      posix_spawnattr_destroy(&attr);
      // Wait until the finished output sits in its temporary file.
      while (place.Left().empty()) usleep(2000);
      kill(pid, signal);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
      EXPECT_EQ(place.Left(), "") << "signal " << signal << ", a path of " << place.Obj.size() << " bytes";
      EXPECT_TRUE(Leftovers(Dir.Path).empty()) << "signal " << signal;
      EXPECT_FALSE(fs::exists(File("done.obj"))) << "signal " << signal;
    }
  }
}

// Settings and keep masks from anything readable; a name's bytes reach the
// module whatever they are.
TEST_F(HostFiles, InputFromAnythingReadable) {
  const std::string ini = File("ring.ini");
  std::string mask(257 * 257, '\0');
  mask[257 * 3 + 2] = 1;
  Dir.Write("mask.bin", mask);
  ASSERT_EQ(Velorn({"dump", ini, "--fill", "9", "--keep-mask", File("mask.bin"), "-o", File("want.bin")}).Code, 0);
  const std::string wantDump = Slurp(File("want.bin"));
  ASSERT_EQ(mkfifo(File("fifo.ini").c_str(), 0644), 0);

  const std::string run = Command({"run"}) + " ";
  const std::string out = " -o " + Quote(File("got.obj"));
  for (const std::string& line : {
           "cat " + Quote(ini) + " | " + run + "/dev/stdin" + out,
           run + "<(cat " + Quote(ini) + ")" + out,
           run + "/dev/stdin" + out + " <" + Quote(ini),
           "cat " + Quote(ini) + " >" + Quote(File("fifo.ini")) + " & " + run + Quote(File("fifo.ini")) + out,
       }) {
    fs::remove(File("got.obj"));
    const Result r = Shell(line);
    EXPECT_EQ(r.Code, 0) << line << "\n" << r.Err;
    EXPECT_EQ(Slurp(File("got.obj")), Want) << line;
  }
  Result r = Shell("cat " + Quote(File("mask.bin")) + " | " +
                   Command({"dump", ini, "--fill", "9", "--keep-mask", "/dev/stdin", "-o", File("got.bin")}));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Slurp(File("got.bin")) == wantDump);

  // Endless input ends with an error, not with memory exhausted.
  r = Velorn({"run", "/dev/zero"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("longer than 16 MiB"), std::string::npos) << r.Err;
  r = Velorn({"dump", ini, "--keep-mask", "/dev/zero", "-o", File("x.bin")});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("66049"), std::string::npos) << r.Err;

  // "--" ends the options, after options of every kind: a settings file
  // whose name begins with "-".
  Dir.Write("-dash.ini", Ring);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "-o", File("dash.obj"), "--", "-dash.ini"},
        {"run", "--png", File("dash.png"), "-o", File("dash.obj"), "--", "-dash.ini"},
        {"run", "-o", File("dash.obj"), "-o", File("dash.stl"), "--", "-dash.ini"}}) {
    fs::remove(File("dash.obj"));
    r = Shell("cd " + Quote(Dir.Path.string()) + " && " + Command(args));
    EXPECT_EQ(r.Code, 0) << args[2] << r.Err;
    EXPECT_EQ(Slurp(File("dash.obj")), Want) << args[2];
  }

  // Bytes that are no UTF-8 in the names of the settings file and outputs.
  const std::string odd = File("ring-\xff\xfe-\xc3-\xed\xa0\x80.ini");
  Dir.Write(fs::path(odd).filename().string(), Ring);
  r = Velorn({"run", odd, "-o", odd + ".obj"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Slurp(odd + ".obj"), Want) << "the module read the file the name names";
  EXPECT_TRUE(Leftovers(Dir.Path).empty());
}

}  // namespace
