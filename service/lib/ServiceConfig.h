#pragma once

#include <QString>
#include <optional>

// Tunables of the app server, kept in an INI file of the data folder. Every field has a default, so a
// missing file or a missing key means the default.
struct ServiceConfig {
    // A login whose client has not posted a check for this long is over.
    int sessionSilenceSeconds = 15;
    // Live sessions at most; further logins get "MaxClientsReached!".
    int maxClients = 1000;
    // Login attempts allowed in any 60 s; 0 disables the limit.
    int loginAttemptsPerAccount = 10;
    int loginAttemptsPerAddress = 30;
    // Accounts created through the register page per address in any hour; 0 disables the limit.
    int registrationsPerAddressPerHour = 10;
    // Largest request body accepted, in bytes.
    int maxBodyBytes = 8192;
    // Longest chat line in characters (the launcher's input holds 250).
    int chatTextMaxChars = 250;
    // Chat lines delivered in one reply; the rest follow with the next polls.
    int chatLinesPerReply = 50;
    // Chat messages kept in memory for sessions that have not fetched them yet.
    int chatBacklogMessages = 5000;
    // A check carrying the id of an ended session from the address that has just logged in again is
    // not told to log out for this long: it was posted before its client learnt the new id.
    int logoutGraceSeconds = 5;
    // How often the server looks for changes made by the admin command, and writes the last-seen
    // times of live sessions to the store.
    int storePollMilliseconds = 1000;
    int lastSeenFlushSeconds = 5;
    // argon2id cost (libsodium crypto_pwhash_str). 3 passes over 24 MiB take about 80 ms of CPU on the
    // 2-core reference machine, where libsodium's interactive limits (64 MiB) took about 220 ms; it is
    // above OWASP's argon2id minimum (19 MiB, 2 passes). Each hash records its own cost, so changing
    // these affects new hashes only.
    quint64 argon2OpsLimit = 3;
    quint64 argon2MemLimitBytes = 24ull * 1024 * 1024;
    // Password hashes running or queued at once; further logins are refused ("Error!") until some
    // finish. At about 80 ms a hash on one thread, 32 are all answered within the launcher's 3 s.
    int maxPendingHashes = 32;
    // Threads for password hashing; 0 = one less than the cores (at least one), so that a burst of
    // logins leaves a core to the event loop that answers checks and chat polls.
    int hashThreads = 0;

    // Where accounts, sessions and chat live: empty for the data folder's SQLite file, or a
    // PostgreSQL address ("postgresql://user:password@host:port/database", or
    // "postgresql:///database?host=/socket/folder") that several app servers can share.
    QString database;
    QString storeAddress(const QString &sqliteFile) const {
        return database.isEmpty() ? sqliteFile : database;
    }
    bool sharedStore() const { return database.startsWith(QLatin1String("postgres")); }

    // Defaults for a missing file; nullopt with *error set for an unreadable file or a bad value.
    static std::optional<ServiceConfig> load(const QString &iniPath, QString *error);
    bool save(const QString &iniPath, QString *error) const;
    // Empty when every value is in range, else the first problem.
    QString validate() const;
};
