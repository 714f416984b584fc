// The service's public key is parsed once per process and shared read-only: the first encryptions,
// started from many threads at once (and from a warm-up), all succeed on the one key object.
#include "base/crypto/KZExtensionEncryption.h"
#include "base/crypto/LoginPasswordEncryption.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QtTest>

#include <thread>
#include <vector>

using namespace vexlo;

class TestEncryptionKey : public QObject {
    Q_OBJECT
private slots:
    void firstUseFromManyThreadsSharesOneKey() {
        KZExtension::warmEncryption(); // a login screen opening
        constexpr int kThreads = 8;
        std::vector<std::thread> threads;
        std::vector<EVP_PKEY*> keys(kThreads, nullptr);
        std::vector<QString> texts(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([i, &keys, &texts] {
                keys[size_t(i)] = build_rsa_public_key();
                texts[size_t(i)] = KZExtension::encryption(QStringLiteral("pass%1").arg(i)).value_or(QString());
            });
        }
        for (auto& thread : threads)
            thread.join();
        QVERIFY(keys.front());
        for (int i = 0; i < kThreads; ++i) {
            QCOMPARE(keys[size_t(i)], keys.front());
            QCOMPARE(texts[size_t(i)].size(), qsizetype(kEncryptedTextLength));
        }
        // Later calls keep the same key, and each encryption is still fresh (random padding).
        QCOMPARE(build_rsa_public_key(), keys.front());
        QVERIFY(KZExtension::encryption(QStringLiteral("pass0")) != texts.front());
    }
};

VEXLO_TEST_CORE_MAIN(TestEncryptionKey)
#include "tst_encryption_key.moc"
