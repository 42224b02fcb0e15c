#include "ServiceHarness.h"
#include "lib/ChatHub.h"
#include "lib/FormFields.h"
#include "lib/PasswordHasher.h"
#include "lib/ServiceAdmin.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

// The pieces below the HTTP surface whose faults the endpoint tests would only show indirectly.
class ServiceStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void configLoadsSavesAndRejects() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service.ini"));
        QString error;
        const std::optional<ServiceConfig> defaults = ServiceConfig::load(path, &error);
        QVERIFY(defaults);
        QCOMPARE(defaults->sessionSilenceSeconds, 15);
        QCOMPARE(defaults->maxClients, 1000);

        ServiceConfig changed;
        changed.sessionSilenceSeconds = 7;
        changed.maxClients = 12;
        changed.argon2MemLimitBytes = 32ull * 1024 * 1024;
        QVERIFY(changed.save(path, &error));
        const std::optional<ServiceConfig> loaded = ServiceConfig::load(path, &error);
        QVERIFY(loaded);
        QCOMPARE(loaded->sessionSilenceSeconds, 7);
        QCOMPARE(loaded->maxClients, 12);
        QCOMPARE(loaded->argon2MemLimitBytes, 32ull * 1024 * 1024);
        QCOMPARE(loaded->chatTextMaxChars, 250);

        auto rewrite = [&](const QByteArray &text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        rewrite("[session]\nsilenceSeconds=soon\n");
        error.clear();
        QVERIFY(!ServiceConfig::load(path, &error));
        QVERIFY2(error.contains(QLatin1String("session/silenceSeconds")), qPrintable(error));
        rewrite("[session]\nmaxClients=0\n");
        QVERIFY(!ServiceConfig::load(path, &error));
        QVERIFY2(error.contains(QLatin1String("maxClients")), qPrintable(error));
        rewrite("[password]\nargon2MemLimitBytes=100\n");
        QVERIFY(!ServiceConfig::load(path, &error));
        ServiceConfig bad;
        bad.maxBodyBytes = 10;
        QVERIFY(!bad.save(path, &error));
    }

    void storeKeepsAccountsAndStateAcrossOpenings() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/service.db"));
        QString error;
        {
            auto store = ServiceStore::open(path, &error);
            QVERIFY2(store, qPrintable(error));
            ServiceAdmin admin(*store, ServiceHarness::testConfig());
            QVERIFY(admin
                        .addUser(QStringLiteral("Ann@Example.org"), QStringLiteral("password 1"),
                                 QStringLiteral("Ann"))
                        .ok());
            const StoreResult sameEmail = admin.addUser(QStringLiteral("ann@example.org"),
                                                        QStringLiteral("password 2"), QStringLiteral("Anna"));
            QVERIFY(sameEmail.error.contains(QLatin1String("already exists")));
            const StoreResult sameName = admin.addUser(QStringLiteral("ann2@example.org"),
                                                       QStringLiteral("password 2"), QStringLiteral("ANN"));
            QVERIFY(sameName.error.contains(QLatin1String("taken")));
            QVERIFY(!admin
                         .addUser(QStringLiteral("not an address"), QStringLiteral("password 2"),
                                  QStringLiteral("Bo"))
                         .ok());
            QVERIFY(!admin
                         .addUser(QStringLiteral("bo@example.org"), QStringLiteral("short"),
                                  QStringLiteral("Bobby"))
                         .ok());
            QVERIFY(!admin
                         .addUser(QStringLiteral("bo@example.org"), QStringLiteral("password 2"),
                                  QStringLiteral("Bo b"))
                         .ok());
            QVERIFY(admin.setCounts(4, 3).ok());
            QVERIFY(admin.setState(false).ok());
        }
        // Opening again finds the schema and the data; nothing is created twice.
        auto store = ServiceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        const std::optional<Account> ann = store->accountByEmail(QStringLiteral("ANN@example.org"));
        QVERIFY(ann);
        QCOMPARE(ann->name, QStringLiteral("Ann"));
        QVERIFY(ann->passwordHash.startsWith("$argon2id$"));
        QVERIFY(!ann->disabled);
        const std::optional<ServiceSettings> s = store->settings();
        QVERIFY(s);
        QCOMPARE(s->adCount, 4);
        QCOMPARE(s->newsCount, 3);
        QVERIFY(!s->online);
        QCOMPARE(s->versions.size(), 14);
        // Every admin change moves the revision a running server watches.
        const qint64 before = store->revision().value_or(-1);
        QVERIFY(store->setOnline(true).ok());
        QCOMPARE(store->revision().value_or(-1), before + 1);
        QVERIFY(!store->setAccountDisabled(QStringLiteral("ghost@example.org"), true).ok());
    }

    void storeRefusesWhatItCannotOpen() {
        QString error;
        QVERIFY(!ServiceStore::open(QString(), &error));
        QVERIFY(!error.isEmpty());
        QTemporaryDir dir;
        QFile notADatabase(dir.filePath(QStringLiteral("junk.db")));
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        notADatabase.write(QByteArray(4096, 'j'));
        notADatabase.close();
        error.clear();
        QVERIFY(!ServiceStore::open(notADatabase.fileName(), &error));
        QVERIFY(!error.isEmpty());
        if (QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            // Nothing listens on port 1: a clear error, no crash, no hang.
            error.clear();
            QVERIFY(!ServiceStore::open(QStringLiteral("postgres://quill:secret@127.0.0.1:1/quill"), &error));
            QVERIFY2(error.contains(QLatin1String("cannot open")), qPrintable(error));
        }
    }

    void formFieldsDecode() {
        const auto f = FormFields::parse("a=1+2&b=%2B%20x&c=caf%C3%A9&empty=&flag&a=second&d=%25zz");
        QVERIFY(f);
        QCOMPARE(f->value(QStringLiteral("a")), QStringLiteral("1 2"));
        QCOMPARE(f->value(QStringLiteral("b")), QStringLiteral("+ x"));
        QCOMPARE(f->value(QStringLiteral("c")), QStringLiteral("café"));
        QVERIFY(f->contains(QStringLiteral("empty")));
        QVERIFY(f->contains(QStringLiteral("flag")));
        QCOMPARE(f->value(QStringLiteral("d")), QStringLiteral("%zz"));
        QVERIFY(!f->contains(QStringLiteral("missing")));
        QCOMPARE(FormFields::parse("e=a+b%40x.org", false)->value(QStringLiteral("e")),
                 QStringLiteral("a+b@x.org"));
        QVERIFY(!FormFields::parse("a=%C3"));
        QVERIFY(!FormFields::parse("a=%zz"));
        QVERIFY(!FormFields::parse("a=%4"));
        QVERIFY(!FormFields::parse("%FF=1"));
        QVERIFY(FormFields::parse(QByteArray()));
    }

    void passwordHashesAreArgon2id() {
        const PasswordHasher hasher(1, 8192);
        const std::optional<QByteArray> hash = hasher.hash(QByteArrayLiteral("secret"));
        QVERIFY(hash);
        QVERIFY(hash->startsWith("$argon2id$"));
        QVERIFY(hasher.verify(*hash, QByteArrayLiteral("secret")));
        QVERIFY(!hasher.verify(*hash, QByteArrayLiteral("Secret")));
        QVERIFY(!hasher.verify(QByteArrayLiteral("not a hash"), QByteArrayLiteral("secret")));
        QVERIFY(!hasher.verify({}, {}));
        // A hash made at another cost still verifies: the cost is part of the hash.
        const PasswordHasher other(2, 16384);
        QVERIFY(other.verify(*hash, QByteArrayLiteral("secret")));
        QVERIFY(*hash != hasher.hash(QByteArrayLiteral("secret")).value_or(QByteArray()));
    }

    void chatBacklogIsBoundedAndPruned() {
        ChatHub hub(10);
        hub.addMember("a");
        hub.addMember("b");
        hub.join("a", QStringLiteral("Global"));
        hub.join("b", QStringLiteral("Global"));
        for (int i = 0; i < 5; ++i)
            hub.postToChannel(QStringLiteral("global"), QByteArray::number(i));
        QCOMPARE(hub.fetch("a", 100).size(), 5);
        hub.prune(); // b has not fetched yet
        QCOMPARE(hub.backlogSize(), 5);
        QCOMPARE(hub.fetch("b", 100).size(), 5);
        hub.prune();
        QCOMPARE(hub.backlogSize(), 0);
        // A member that never fetches cannot make the backlog grow without bound; it loses the oldest.
        for (int i = 0; i < 25; ++i)
            hub.postToChannel(QStringLiteral("Global"), QByteArray::number(i));
        QCOMPARE(hub.backlogSize(), 10);
        const QList<QByteArray> late = hub.fetch("b", 100);
        QCOMPARE(late.size(), 10);
        QCOMPARE(late.first(), QByteArrayLiteral("15"));
        QCOMPARE(late.last(), QByteArrayLiteral("24"));
        hub.removeMember("a");
        hub.prune();
        QCOMPARE(hub.backlogSize(), 0);
    }
};

QTEST_GUILESS_MAIN(ServiceStoreTest)
#include "ServiceStoreTest.moc"
