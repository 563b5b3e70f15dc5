// powershell.exe stand-in: records how it was started and ends with the exit code a test chose.
// Appends to C:\vantrel\recorder\runs.txt, in UTF-8, one block per run:
//   RUN
//   CMD <the whole command line>
//   ARG <n> <each argument CommandLineToArgvW makes of it>
//   END <exit code>
// C:\vantrel\recorder\control.txt, when present, holds "exit <n>" and/or "hold"; with "hold"
// the run waits, before END, until the test sets the event "TanderRecorderRelease".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string recUtf8(wchar_t const* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

void recAppend(std::string const& text)
{
    FILE* f = std::fopen("C:\\vantrel\\recorder\\runs.txt", "ab");
    if (f != nullptr) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int wmain()
{
    wchar_t const* line = GetCommandLineW();
    std::string record = "RUN\nCMD " + recUtf8(line) + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line, &argc);
    for (int i = 0; argv != nullptr && i < argc; ++i)
        record += "ARG " + std::to_string(i) + " " + recUtf8(argv[i]) + "\n";
    LocalFree(argv);
    recAppend(record);

    int exitCode = 0;
    bool hold = false;
    if (FILE* control = std::fopen("C:\\vantrel\\recorder\\control.txt", "r")) {
        char word[32];
        while (std::fscanf(control, "%31s", word) == 1) {
            if (std::strcmp(word, "exit") == 0 && std::fscanf(control, "%d", &exitCode) != 1)
                exitCode = 0;
            if (std::strcmp(word, "hold") == 0)
                hold = true;
        }
        std::fclose(control);
    }
    if (hold) {
        HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, L"TanderRecorderRelease");
        if (release != nullptr) {
            WaitForSingleObject(release, INFINITE);
            CloseHandle(release);
        }
    }
    recAppend("END " + std::to_string(exitCode) + "\n");
    return exitCode;
}
