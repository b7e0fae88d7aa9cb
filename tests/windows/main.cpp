// Windows test host for the two Zelt modules. Usage:
//   zelt_windows_host <Zelt.vst3 bundle or its module file> <Zelt.dll>
// Prints each failed check and a closing "N passed, N failed" line; exits
// non-zero when any check failed.

#include "HostTest.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string>

namespace
{
/** The module file of a VST3 bundle folder, or the path itself when it is a file. */
std::string vst3ModuleFile (const std::string& path)
{
    const DWORD attributes = GetFileAttributesA (path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        const auto slash = path.find_last_of ("\\/");
        const auto name = slash == std::string::npos ? path : path.substr (slash + 1);
        return path + "\\Contents\\x86_64-win\\" + name;
    }
    return path;
}
/** Whether the maker's folder exists in one of the system's application-data folders. */
bool makerFolderExists (int csidl)
{
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA (nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return false;
    const DWORD attributes = GetFileAttributesA ((std::string (path) + "\\Tolvane").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <Zelt.vst3> <Zelt.dll>\n", argv[0]);
        return 2;
    }

    // No error dialogs: a failure must end the run, not wait for a click.
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    // With ZELT_DATA_ROOT set, the modules keep out of the system's folders.
    const bool redirected = GetEnvironmentVariableA ("ZELT_DATA_ROOT", nullptr, 0) > 0;
    const bool userFolderBefore = makerFolderExists (CSIDL_APPDATA);
    const bool commonFolderBefore = makerFolderExists (CSIDL_COMMON_APPDATA);

    zelt::winhost::testVst3Module (vst3ModuleFile (argv[1]));
    zelt::winhost::testVst2Module (argv[2]);

    if (redirected)
        zelt::winhost::check (makerFolderExists (CSIDL_APPDATA) == userFolderBefore &&
                                  makerFolderExists (CSIDL_COMMON_APPDATA) == commonFolderBefore,
                              "with ZELT_DATA_ROOT set, nothing is created in the application-data folders");

    const auto& r = zelt::winhost::results();
    std::printf ("%d passed, %d failed\n", r.passed, r.failed);
    std::fflush (stdout);
    return r.failed == 0 && r.passed > 0 ? 0 : 1;
}
