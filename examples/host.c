/* A minimal Velorn host in plain C99: loads the module by path, prints its
 * display name, runs one settings file and prints the grid size and the
 * first point.
 *
 *   host SETTINGS.ini [MODULE]
 *
 * MODULE defaults to the installed module that the CMake package names
 * (Velorn_MODULE). On Linux the paths are UTF-8; on Windows they come from
 * the wide command line, as the module takes them: UTF-16. */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "uCSType/uCSType.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* Prints UTF-16 text as UTF-8; a lone surrogate prints as U+FFFD. */
static void PrintUtf16(const char16_t* text) {
  size_t i;
  for (i = 0; text[i] != 0; ++i) {
    unsigned long c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      putchar((int)c);
    } else if (c < 0x800) {
      putchar((int)(0xC0 | (c >> 6)));
      putchar((int)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      putchar((int)(0xE0 | (c >> 12)));
      putchar((int)(0x80 | ((c >> 6) & 0x3F)));
      putchar((int)(0x80 | (c & 0x3F)));
    } else {
      putchar((int)(0xF0 | (c >> 18)));
      putchar((int)(0x80 | ((c >> 12) & 0x3F)));
      putchar((int)(0x80 | ((c >> 6) & 0x3F)));
      putchar((int)(0x80 | (c & 0x3F)));
    }
  }
}

/* Runs the module's two exports: the display name, then one execution of
 * settingsPath into a fresh buffer. Returns the process's exit status. */
static int RunModule(PluginNameKX7Fn name, PluginExecKX7Fn exec, const char16_t* settingsPath) {
  unsigned char* buffer;
  Dbl3D first;
  int32_t rows, columns;

  printf("name: ");
  PrintUtf16(name());
  printf("\n");

  /* The host owns the record; a zero keep mask lets the module write every
   * point. */
  buffer = (unsigned char*)calloc(1, SHAPE_BUFFER_SIZE);
  if (buffer == NULL) {
    fprintf(stderr, "host: out of memory\n");
    return 1;
  }
  exec(&settingsPath, buffer);
  rows = ShapeGetRowCount(buffer);
  columns = ShapeGetColumnCount(buffer);
  if (ShapeGetResultFlag(buffer) != 1 || rows < 1 || rows > SHAPE_GRID_SIZE || columns < 1 ||
      columns > SHAPE_GRID_SIZE) {
    fprintf(stderr, "host: the module left no result\n");
    free(buffer);
    return 1;
  }
  first = ShapeGetPoint(buffer, 0, 0);
  printf("grid: %d rows, %d columns\n", (int)rows, (int)columns);
  printf("first point: %.17g %.17g %.17g\n", first.X, first.Y, first.Z);
  free(buffer);
  return 0;
}

#ifdef _WIN32

int wmain(int argc, wchar_t** argv) {
  const wchar_t* modulePath = argc > 2 ? argv[2] : L"" VELORN_MODULE_PATH;
  wchar_t* path;
  HMODULE module;
  FARPROC nameProc, execProc;
  PluginNameKX7Fn name;
  PluginExecKX7Fn exec;
  size_t i;
  int status;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: host SETTINGS.ini [MODULE]\n");
    return 2;
  }
  /* LoadLibraryW wants backslashes in a path. */
  path = (wchar_t*)malloc((wcslen(modulePath) + 1) * sizeof *path);
  if (path == NULL) return 1;
  for (i = 0; modulePath[i] != 0; ++i) path[i] = modulePath[i] == L'/' ? L'\\' : modulePath[i];
  path[i] = 0;
  module = LoadLibraryW(path);
  free(path);
  if (module == NULL) {
    fprintf(stderr, "host: cannot load the module (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  nameProc = GetProcAddress(module, "PluginNameKX7");
  execProc = GetProcAddress(module, "PluginExecKX7");
  if (nameProc == NULL || execProc == NULL) {
    fprintf(stderr, "host: the module lacks its exports\n");
    FreeLibrary(module);
    return 1;
  }
  memcpy(&name, &nameProc, sizeof name);
  memcpy(&exec, &execProc, sizeof exec);
  /* wchar_t is UTF-16 on Windows: the path goes to the module as it is. */
  status = RunModule(name, exec, (const char16_t*)argv[1]);
  FreeLibrary(module);
  return status;
}

#else

/* UTF-8 to NUL-terminated UTF-16 (malloc'd); a byte that does not decode
 * becomes U+FFFD. */
static char16_t* Utf8ToUtf16(const char* text) {
  const unsigned char* s = (const unsigned char*)text;
  size_t n = strlen(text), i = 0, k = 0;
  char16_t* out = (char16_t*)malloc((n + 1) * sizeof *out);
  if (out == NULL) return NULL;
  while (i < n) {
    unsigned long c = s[i];
    size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    size_t j;
    int valid = length != 0 && i + length <= n;
    for (j = 1; valid && j < length; ++j) valid = (s[i + j] & 0xC0) == 0x80;
    if (!valid) {
      out[k++] = 0xFFFD;
      ++i;
      continue;
    }
    if (length > 1) c &= 0x3F >> (length - 1);
    for (j = 1; j < length; ++j) c = (c << 6) | (s[i + j] & 0x3F);
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      out[k++] = 0xFFFD;
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out[k++] = (char16_t)(0xD800 + (c >> 10));
      out[k++] = (char16_t)(0xDC00 + (c & 0x3FF));
    } else {
      out[k++] = (char16_t)c;
    }
    i += length;
  }
  out[k] = 0;
  return out;
}

int main(int argc, char** argv) {
  const char* modulePath = argc > 2 ? argv[2] : VELORN_MODULE_PATH;
  void* module;
  void* nameSymbol;
  void* execSymbol;
  PluginNameKX7Fn name;
  PluginExecKX7Fn exec;
  char16_t* settingsPath;
  int status;

  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: host SETTINGS.ini [MODULE]\n");
    return 2;
  }
  module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    fprintf(stderr, "host: %s\n", dlerror());
    return 1;
  }
  nameSymbol = dlsym(module, "PluginNameKX7");
  execSymbol = dlsym(module, "PluginExecKX7");
  settingsPath = Utf8ToUtf16(argv[1]);
  if (nameSymbol == NULL || execSymbol == NULL || settingsPath == NULL) {
    fprintf(stderr, "host: the module lacks its exports\n");
    free(settingsPath);
    dlclose(module);
    return 1;
  }
  /* POSIX: a function's address round-trips through void*. */
  memcpy(&name, &nameSymbol, sizeof name);
  memcpy(&exec, &execSymbol, sizeof exec);
  status = RunModule(name, exec, settingsPath);
  free(settingsPath);
  dlclose(module);
  return status;
}

#endif
