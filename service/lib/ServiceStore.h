#pragma once

#include "lib/ServiceRecords.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <memory>
#include <optional>

// The service's storage on Qt SQL: SQLite (WAL) by default, PostgreSQL (QPSQL) through the same
// statements. Only the schema creation knows the driver; every other statement is plain SQL with bound
// parameters. One instance per thread (a Qt SQL connection belongs to the thread that opened it).
class ServiceStore {
public:
    // connectionSpec: a SQLite file path, or "postgres://user:password@host:port/database".
    // Creates the schema when missing.
    static std::unique_ptr<ServiceStore> open(const QString &connectionSpec, QString *error);
    ~ServiceStore();
    ServiceStore(const ServiceStore &) = delete;
    ServiceStore &operator=(const ServiceStore &) = delete;

    bool isPostgres() const { return m_postgres; }

    // Accounts. Emails are compared in lower case, names case-insensitively.
    std::optional<Account> accountByEmail(const QString &email, QString *error = nullptr);
    std::optional<Account> accountById(qint64 id, QString *error = nullptr);
    bool nameTaken(const QString &name, QString *error = nullptr);
    // Fails with a readable message when the e-mail or the name is already used.
    StoreResult createAccount(const QString &email, const QString &name, const QByteArray &passwordHash);
    StoreResult setAccountDisabled(const QString &email, bool disabled);

    // Announced state.
    std::optional<ServiceSettings> settings(QString *error = nullptr);
    std::optional<qint64> revision(QString *error = nullptr);
    StoreResult setOnline(bool online);
    StoreResult setCounts(int ads, int news);
    StoreResult setVersions(const QList<QByteArray> &versions);

    // Sessions: the record of who is logged in; the app server keeps the live ones in memory too.
    StoreResult insertSession(const SessionRecord &session);
    StoreResult endSession(const QByteArray &id, qint64 atMs, const QString &reason);
    // Ends every open session of the account; the reason says why (disabled, kicked).
    StoreResult endSessionsOfAccount(qint64 accountId, qint64 atMs, const QString &reason);
    StoreResult touchSessions(const QList<std::pair<QByteArray, qint64>> &lastSeen);
    StoreResult setSessionChannels(const QByteArray &id, const QStringList &channels);
    // Sessions not ended, newest first, with account e-mail and name.
    std::optional<QList<SessionRecord>> openSessions(QString *error = nullptr);
    // A row whose first columns are id, account id, e-mail, name, address, created, last seen, channels.
    static SessionRecord sessionFromRow(const QSqlQuery &row);

    StoreResult appendChat(const ChatRecord &record);

    // Tells running app servers that accounts or sessions were changed from outside.
    StoreResult bumpRevision();

    // For the PostgreSQL companions (shared sessions, the chat log), which add their own statements.
    // Statements are prepared once per store and reused.
    QSqlQuery &prepared(const QString &sql);
    StoreResult run(QSqlQuery &query);
    // Runs the statements in one transaction that no other process runs at the same time.
    StoreResult migrate(const QStringList &statements);
    QSqlDatabase &database() { return m_db; }
    // Opens the connection anew (PostgreSQL restarted); prepared statements are made again.
    StoreResult reconnect();

private:
    ServiceStore() = default;
    bool createSchema(QString *error);
    StoreResult putSetting(const QString &key, const QString &value);

    QString m_connectionName;
    QSqlDatabase m_db;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    bool m_postgres = false;
};
