/*
 * Builds a self-signed certificate authority in memory with OpenSSL and signs server certificates
 * with it, handing both back as PEM text. The constructor makes a P-256 key and a v3 certificate
 * that names itself as issuer, marks it as a CA and signs it. Keys owns that key and certificate
 * and frees them with the object. issue works only after the constructor finished, because it
 * signs with the CA key and copies the CA certificate's key identifier. Each issued key and
 * certificate lives for one call only; the caller keeps just the PEM copies.
 */
#include "ThrowawayCa.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>

namespace talvo::test {

namespace {

// Validity is given in days and turned into seconds for X509_gmtime_adj, so 365 days becomes
// 31,536,000 seconds after now.
constexpr long secondsPerDay = 24L * 60 * 60;

EVP_PKEY* newKey()
{
    return EVP_EC_gen("P-256");
}

bool addExtension(X509* certificate, X509* issuer, int nid, const QByteArray& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Both issuer and subject are given, so that "hash" can read the subject's public key and
    // "keyid:always" can read the issuer's key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension) {
        return false;
    }
    // X509_add_ext stores its own copy, so the local extension is freed whether or not it was
    // added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

X509* newCertificate(const QString& commonName, EVP_PKEY* subjectKey, int fromDays, int untilDays)
{
    // Shared by every certificate in the process and pre-incremented, so the first serial is 1001
    // and later ones keep counting up.
    static std::atomic<long> serial{1000};
    X509* certificate = X509_new();
    // The version field is zero-based: 2 makes an X.509 v3 certificate, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // Both bounds are offsets from the current time, so -1 means one day ago.
    X509_gmtime_adj(X509_getm_notBefore(certificate), long(fromDays) * secondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), long(untilDays) * secondsPerDay);
    X509_set_pubkey(certificate, subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    return certificate;
}

QByteArray pemOf(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // The pointer refers to the BIO's own buffer, so its bytes are copied into the QByteArray
    // before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray pemOf(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase are given, so the key is written as plain PEM.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

} // namespace

// Owns the CA key and certificate. Either may stay null after a failed construction, and the
// OpenSSL free functions accept null.
struct ThrowawayCa::Keys
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    ~Keys()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

ThrowawayCa::ThrowawayCa(const QString& commonName) : m_keys(std::make_unique<Keys>())
{
    m_keys->key = newKey();
    if (!m_keys->key) {
        // Without a key the object stays invalid, because isValid looks only at the certificate.
        return;
    }
    X509* certificate = newCertificate(commonName, m_keys->key, -1, 365);
    // It is self-signed, so the issuer name is its own subject name, and this is set before
    // signing.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    if (!addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(certificate, certificate, NID_subject_key_identifier, "hash") ||
        X509_sign(certificate, m_keys->key, EVP_sha256()) == 0) {
        X509_free(certificate);
        return;
    }
    m_keys->certificate = certificate;
}

// Defaulted here, where Keys is complete, because unique_ptr needs the full type to delete it.
ThrowawayCa::~ThrowawayCa() = default;

bool ThrowawayCa::isValid() const
{
    return m_keys->certificate != nullptr;
}

QByteArray ThrowawayCa::certificatePem() const
{
    return isValid() ? pemOf(m_keys->certificate) : QByteArray();
}

ThrowawayCa::Issued ThrowawayCa::issue(const QStringList& names, int validFromDays, int validUntilDays) const
{
    Issued issued;
    if (!isValid()) {
        return issued;
    }
    EVP_PKEY* key = newKey();
    if (!key) {
        return issued;
    }
    // Every server certificate gets the same common name. The names a client checks go into the
    // subject alternative names below.
    X509* certificate = newCertificate(QStringLiteral("talvo test server"), key, validFromDays, validUntilDays);
    X509_set_issuer_name(certificate, X509_get_subject_name(m_keys->certificate));
    const bool signedOk =
        addExtension(certificate, m_keys->certificate, NID_basic_constraints, "critical,CA:FALSE") &&
        addExtension(certificate, m_keys->certificate, NID_ext_key_usage, "serverAuth") &&
        addExtension(certificate, m_keys->certificate, NID_subject_alt_name, names.join(QLatin1Char(',')).toUtf8()) &&
        addExtension(certificate, m_keys->certificate, NID_authority_key_identifier, "keyid:always") &&
        X509_sign(certificate, m_keys->key, EVP_sha256()) != 0;
    if (signedOk) {
        issued.certificatePem = pemOf(certificate);
        issued.keyPem = pemOf(key);
    }
    // On failure issued stays empty. Either way the new key and certificate are freed, because the
    // PEM copies hold what the caller needs.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return issued;
}

} // namespace talvo::test
