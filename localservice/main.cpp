// talvik-localservice: the local stand-in for the service, for running and testing the app here.
#include "localservice/LocalService.h"
#include "localservice/RequestLog.h"
#include "localservice/Seed.h"

#include <absl/synchronization/mutex.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Goes to stdout when help is asked for and to stderr after a bad option. The options named here
// are matched by hand in parse, so both change together.
const char kUsage[] = R"(usage: talvik-localservice [options]
  --data DIR            data folder (state.json, cert.pem, key.pem); default ./localservice-data
  --port N              port on 127.0.0.1; 0 picks a free one; default 50443
  --https-port N        port of the HTTPS media side; default the port + 1 (a free one with --port 0)
  --seed                seed the demo world when the state is empty
  --reset               start empty (seeded again with --seed)
  --seed-passwords A,B,C  passwords of the three seeded accounts
  --big-group N         add Anna's group "g_big" with N more members (the members page benchmark)
  --qr-confirm EMAIL    confirm every QR sign-in code for this account
  --quiet               no per-request lines
Console commands (stdin): qr <email>, write-ban <email> <seconds>, help
)";

std::vector<std::string> splitCommas(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    // Empty parts in the middle are kept, but a comma at the end adds none: "a,,b" gives three
    // parts and "a,b," gives two. An empty text gives an empty list.
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(part);
    return out;
}

// Fills `options` from the command line. False means help was asked for, and the arguments after
// it are not looked at. A bad option or value throws, which main turns into exit code 2.
bool parse(int argc, char **argv, localservice::Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option. Whatever follows is taken: in "--port --seed" the text "--seed" becomes the
        // port, and std::stoi throws on it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--data")
            options.dataDir = value();
        else if (arg == "--port")
            options.port = std::stoi(value());
        else if (arg == "--https-port")
            options.httpsPort = std::stoi(value());
        else if (arg == "--seed")
            options.seed = true;
        else if (arg == "--reset")
            options.reset = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--qr-confirm")
            options.qrConfirmEmail = value();
        else if (arg == "--seed-passwords")
            options.seedPasswords = splitCommas(value());
        else if (arg == "--big-group")
            options.bigGroupMembers = std::stoi(value());
        else if (arg == "--help" || arg == "-h")
            return false;
        else
            throw std::invalid_argument("unknown option " + arg);
    }
    // The limits are checked after the loop, on the final values, so the order of the options does
    // not matter and a repeated option counts with its last value.
    if (options.httpsPort < -1 || options.httpsPort > 65535)
        throw std::invalid_argument("--https-port must be 0 to 65535");
    if (options.port < 0 || options.port > 65535)
        throw std::invalid_argument("--port must be 0 to 65535");
    if (options.bigGroupMembers < 0 || options.bigGroupMembers > 100000)
        throw std::invalid_argument("--big-group must be 0 to 100000");
    // An empty list passes, as it is also what stands here when the option was not given.
    if (!options.seedPasswords.empty() && options.seedPasswords.size() != 3)
        throw std::invalid_argument("--seed-passwords takes three passwords");
    return true;
}

void printAccounts(localservice::LocalService &service)
{
    using localservice::printLine;
    bool any = false;
    // Built with the passwords from the options, so the lines below show those rather than the
    // defaults when they were given.
    auto seeds = localservice::seedAccounts(service.options().seedPasswords);
    for (const auto &staff : localservice::seedStaff())
        seeds.push_back(staff.account);
    for (const auto &seed : seeds) {
        // The lock is taken anew for each account and held until its line is printed, because
        // `account` points into the state.
        const std::lock_guard lock(service.store().mutex());
        const auto *account = service.store().state().account(seed.id);
        // A seed is listed only if the state has its id with the same email, so an unseeded state
        // prints nothing, not even the heading.
        if (!account || account->email != seed.email)
            continue;
        if (!any)
            printLine("accounts:");
        any = true;
        std::string line = "  " + seed.email + "  password " + seed.password + "  (" + seed.name + ")";
        if (!account->totpSecret.empty())
            line += "  TOTP secret " + account->totpSecret;
        // What the account may do on the staff side as it stands now (a grant may have changed the seed's).
        if (account->staffAdmin)
            line += "  staff administrator";
        else if (account->staffMask != 0)
            line += "  staff mask " + std::to_string(account->staffMask);
        printLine(line);
    }
}

} // namespace

int main(int argc, char **argv)
{
    localservice::Options options;
    try {
        // Help is a success and returns 0; bad arguments return 2 and a failed start returns 1, so
        // a script can tell them apart.
        if (!parse(argc, argv, options)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "talvik-localservice: %s\n%s", e.what(), kUsage);
        return 2;
    }

    // The distribution's Abseil checks every gRPC mutex for lock-order cycles under one global lock,
    // which serialises the transport threads; the check is for debugging gRPC itself.
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);

    // A client that goes away mid-answer (a killed app) must fail that one write, not end the service.
    std::signal(SIGPIPE, SIG_IGN);

    // SIGINT and SIGTERM end the service cleanly (the state is saved); block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit this mask from the one that creates them. A thread with the signals
    // unblocked could take one with its default action, which ends the process before
    // service.stop() runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    localservice::LocalService service(options);
    try {
        service.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "talvik-localservice: %s\n", e.what());
        // A failure to listen has nothing to do with the stored state, so the advice to reset is
        // left out then. The test looks for the word "listen" in the exception's text, so
        // rewording that message changes what is printed here.
        if (std::string(e.what()).find("listen") == std::string::npos)
            std::fprintf(stderr, "talvik-localservice: start with --reset to begin with an empty state\n");
        return 1;
    }
    // Comes after start(), when the service has its state. The "listening" line is printed last,
    // so whoever waits for it has already been given the accounts, the certificate path and the
    // media address.
    printAccounts(service);
    localservice::printLine("certificate " + service.certPath());
    localservice::printLine("media on https://127.0.0.1:" + std::to_string(service.httpsPort()));
    localservice::printLine("listening on 127.0.0.1:" + std::to_string(service.port()));

    // The end of stdin ends only this loop; the service runs on until a signal comes. That lets it
    // run with no console attached.
    std::thread console([&service] {
        for (std::string line; std::getline(std::cin, line);) {
            const std::string reply = service.command(line);
            if (!reply.empty())
                localservice::printLine(reply);
        }
    });
    console.detach(); // blocked on stdin; ends with the process

    int received = 0;
    // Sleeps until SIGINT or SIGTERM. One that arrived during the start was kept pending by the
    // mask and is taken here at once. Which of the two it was makes no difference.
    sigwait(&signals, &received);
    localservice::printLine("stopping");
    service.stop();
    return 0;
}
