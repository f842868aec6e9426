/* Prints a Windows binary's version resource as Windows itself reads it
 * (GetFileVersionInfoW, as the file's properties show it): the fixed file
 * and product versions, then the strings of its first translation, one
 * "Name=Value" line each, UTF-8.
 *   velorn_version_info FILE */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

/* Converts the NUL-terminated wide text to UTF-8 in a 1024-byte buffer; with length -1 the
   terminator is converted too, and a result of 0 (a failed conversion, or text too long for the
   buffer) prints nothing rather than part of the string. */
static void PrintWide(const wchar_t* text) {
  char out[1024];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  if (n > 0) fputs(out, stdout);
}

int wmain(int argc, wchar_t** argv) {
  static const wchar_t* const names[] = {L"FileVersion",      L"ProductVersion",   L"ProductName",
                                         L"FileDescription",  L"OriginalFilename", L"LegalCopyright"};
  DWORD ignored = 0;
  DWORD size;
  void* data;
  VS_FIXEDFILEINFO* fixed;
  WORD* translation;
  UINT length;
  size_t k;

  if (argc != 2) {
    fprintf(stderr, "usage: velorn_version_info FILE\n");
    return 2;
  }
  /* The size call needs a handle argument it does not use; a size of 0 means there is no version
     resource, and data then stays NULL so the same error path reports GetLastError. */
  size = GetFileVersionInfoSizeW(argv[1], &ignored);
  data = size != 0 ? malloc(size) : NULL;
  if (data == NULL || !GetFileVersionInfoW(argv[1], 0, size, data)) {
    fprintf(stderr, "no version resource (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  /* "\\" asks for the VS_FIXEDFILEINFO block; the translation array holds WORD pairs of language
     and code page, so at least 4 bytes are needed for the first pair. */
  if (!VerQueryValueW(data, L"\\", (void**)&fixed, &length) || length < sizeof *fixed ||
      !VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&translation, &length) || length < 4) {
    fprintf(stderr, "version resource without fixed part or translation\n");
    return 1;
  }
  printf("Fixed FileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  printf("Fixed ProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
         HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
  for (k = 0; k < sizeof names / sizeof names[0]; ++k) {
    wchar_t path[128];
    wchar_t* value;
    /* The first translation's language and code page become eight hex digits in the path, so
       0x0409 and 0x04b0 give "\StringFileInfo\040904b0\FileVersion"; path[127] is set because
       _snwprintf leaves no terminator when it truncates. */
    _snwprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], names[k]);
    path[127] = 0;
    /* A name absent from the table, or present with zero length, is skipped, so only the strings
       the resource holds are printed. */
    if (!VerQueryValueW(data, path, (void**)&value, &length) || length == 0) continue;
    PrintWide(names[k]);
    fputs("=", stdout);
    PrintWide(value);
    fputs("\n", stdout);
  }
  free(data);
  return 0;
}
