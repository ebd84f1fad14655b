// Reads what the installer left where a test on the Linux side cannot: the
// program a shortcut starts and the version in a program's version record.
// installer_under_wine.sh runs it under wine in the prefix it installed into.
//
// usage: install_probe shortcut-target SHORTCUT.lnk
//          prints the full path of the file the shortcut starts
//        install_probe file-version PROGRAM.exe
//          prints the program's file version, "major.minor.patch.build"
// Either ends with 1, and the reason on standard error, when it cannot tell.
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32_text.h"

namespace {

int Fail(const std::string& AWhat) {
  std::fprintf(stderr, "install_probe: %s\n", AWhat.c_str());
  return 1;
}

// The COM library for the shell link object, for as long as the probe reads it.
class TComLibrary {
 public:
  TComLibrary() : FStatus(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~TComLibrary() {
    if (SUCCEEDED(FStatus)) CoUninitialize();
  }
  TComLibrary(const TComLibrary&) = delete;
  TComLibrary& operator=(const TComLibrary&) = delete;
  bool Ready() const { return SUCCEEDED(FStatus); }

 private:
  HRESULT FStatus;
};

// Releases a COM interface when it goes out of scope.
template <typename T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() {
    if (FInterface) FInterface->Release();
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  T* operator->() const { return FInterface; }
  void** Out() { return reinterpret_cast<void**>(&FInterface); }

 private:
  T* FInterface = nullptr;
};

int ShortcutTarget(const std::string& AShortcut) {
  TComLibrary com;
  if (!com.Ready()) return Fail("COM does not start");
  TComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.Out())))
    return Fail("no shell link object");
  TComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.Out())) ||
      FAILED(file->Load(platform::WideFromUtf8(AShortcut).c_str(), STGM_READ)))
    return Fail("cannot read the shortcut " + AShortcut);
  wchar_t target[MAX_PATH] = {};
  if (link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH) != S_OK)
    return Fail("the shortcut " + AShortcut + " names no file");
  std::printf("%s\n", platform::Utf8FromWide(target).c_str());
  return 0;
}

int FileVersion(const std::string& AProgram) {
  const std::wstring program = platform::WideFromUtf8(AProgram);
  std::vector<char> record(GetFileVersionInfoSizeW(program.c_str(), nullptr));
  void* fixed = nullptr;
  UINT length = 0;
  if (record.empty() ||
      !GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(record.size()), record.data()) ||
      !VerQueryValueW(record.data(), L"\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return Fail(AProgram + " has no version record");
  const auto& info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  std::printf("%u.%u.%u.%u\n", unsigned{HIWORD(info.dwFileVersionMS)},
              unsigned{LOWORD(info.dwFileVersionMS)}, unsigned{HIWORD(info.dwFileVersionLS)},
              unsigned{LOWORD(info.dwFileVersionLS)});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "shortcut-target") return ShortcutTarget(argv[2]);
  if (mode == "file-version") return FileVersion(argv[2]);
  return Fail("usage: install_probe shortcut-target SHORTCUT.lnk | file-version PROGRAM.exe");
}
