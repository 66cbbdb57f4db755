// A small Windows program that the end-to-end tests run under wine beside
// dareve.exe, to do what only another Windows program can:
//
//   windows_helper hold FILE        opens FILE for reading, as a viewer
//                                   would, sharing neither deletion nor
//                                   renaming,
//                                   prints "held" and keeps it open until
//                                   its standard input ends
//   windows_helper hide FILE        sets FILE's hidden attribute
//   windows_helper attributes FILE  prints FILE's attributes in hexadecimal
//
// Exit status 0, or 1 when the call fails.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  const char* verb = argv[1];
  const char* file = argv[2];
  if (std::strcmp(verb, "hold") == 0) {
    HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(handle);
    return 0;
  }
  if (std::strcmp(verb, "hide") == 0) {
    DWORD attributes = GetFileAttributesA(file);
    return attributes != INVALID_FILE_ATTRIBUTES &&
                   SetFileAttributesA(file, attributes | FILE_ATTRIBUTE_HIDDEN)
               ? 0
               : 1;
  }
  if (std::strcmp(verb, "attributes") == 0) {
    DWORD attributes = GetFileAttributesA(file);
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return 1;
    std::printf("%lx\n", static_cast<unsigned long>(attributes));
    return 0;
  }
  return 2;
}
