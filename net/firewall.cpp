#include <string>
#include <vector>

#include "net/network_manager.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace mirelune {

#ifdef _WIN32
namespace {

constexpr const char* FIREWALL_RULE = "Mirelune_WS";
constexpr DWORD NETSH_TIMEOUT_MS = 5000;

// Runs netsh with `args` directly (no shell), output discarded; returns its exit code or throws
// std::runtime_error when it cannot be run or exceeds the time-out.
DWORD run_netsh(const std::vector<std::string>& args) {
    std::string cmdline = "netsh";
    for (const auto& a : args) cmdline += " " + a;  // our arguments hold no blanks or quotes
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    std::vector<char> buf(cmdline.begin(), cmdline.end());
    buf.push_back('\0');
    const BOOL ok = CreateProcessA(nullptr, buf.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &si, &pi);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok)
        throw std::runtime_error("netsh introuvable (erreur " + std::to_string(GetLastError()) +
                                 ")");
    const DWORD waited = WaitForSingleObject(pi.hProcess, NETSH_TIMEOUT_MS);
    DWORD code = 1;
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        throw std::runtime_error("netsh n'a pas repondu en 5 s");
    }
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

}  // namespace

void _open_firewall_port(int port) {
    const std::string name = std::string("name=") + FIREWALL_RULE;
    try {
        run_netsh({"advfirewall", "firewall", "delete", "rule", name});  // the rule need not exist
        const DWORD code =
            run_netsh({"advfirewall", "firewall", "add", "rule", name, "dir=in", "action=allow",
                       "protocol=TCP", "localport=" + std::to_string(port)});
        if (code == 0) {
            _log("[NET][FIREWALL] port TCP " + std::to_string(port) + " ouvert dans le pare-feu");
        } else {
            _log("[NET][FIREWALL] AVERTISSEMENT : echec ouverture port " + std::to_string(port));
            _log("[NET][FIREWALL] Relancez le jeu en tant qu'Administrateur");
        }
    } catch (const std::exception& e) {
        _log(std::string("[NET][FIREWALL] exception : ") + e.what());
    }
}
#else
// Only Windows needs a rule for incoming connections; elsewhere nothing is run or logged.
void _open_firewall_port(int) {}
#endif

}  // namespace mirelune
