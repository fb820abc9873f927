#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Protects secrets kept in the settings database (the FTP passwords) with
// libsodium's crypto_secretbox. The key is random, made on first use and
// kept in a file readable by the user alone in the user's configuration
// folder, never beside the database, so a copied database file gives away
// nothing. Stored form: "enc1:" + base64(nonce + ciphertext).
class SecretBox {
  public:
    // keyFile empty: DefaultKeyFile().
    explicit SecretBox(QString keyFile = QString());
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // <user configuration folder>/Velmora/settings.key
    // ($XDG_CONFIG_HOME/Velmora on Linux).
    static QString DefaultKeyFile();
    QString KeyFile() const { return keyFile_; }

    static bool IsProtected(const QString& stored);
    // The stored form of a clear value; an empty value stays empty. No value
    // when the key cannot be made or read: the caller must not store the
    // clear text instead.
    std::optional<QString> Protect(const QString& clear);
    // The clear value of a stored one. A value not in the protected form is an
    // old clear value and comes back as it is. No value when a protected value
    // cannot be opened (no key, another key, damaged text).
    std::optional<QString> Reveal(const QString& stored);

  private:
    bool LoadKey(bool create);

    QString keyFile_;
    QByteArray key_;
};

} // namespace velmora
