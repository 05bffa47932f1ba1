#include "certificate_authority.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace valtora::erpsim {

namespace {

// The free function is part of the type, so the deleter holds no state and each OpenSSL type is
// released by its own function.
template <auto free> struct OpenSslDeleter {
    template <typename T> void operator()(T* object) const { free(object); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, OpenSslDeleter<X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO_free_all>>;
using BigNumPtr = std::unique_ptr<BIGNUM, OpenSslDeleter<BN_free>>;

// Unlike an assert this stays in release builds, which matters because the OpenSSL calls
// themselves stand inside its argument.
void require(bool ok)
{
    if (!ok) throw std::runtime_error("The simulator's TLS certificates could not be made.");
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    require(key != nullptr);
    return key;
}

// `issuer` is null for the self-signed CA: the certificate then names and signs itself.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    // The context tells OpenSSL which certificates to read when a value such as "hash" or "keyid"
    // is worked out from a key. `X509_add_ext` stores a copy, so the local extension is still
    // freed here.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr, nullptr, 0);
    ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1);
}

struct CertificateRequest {
    EVP_PKEY* subjectKey;
    const char* commonName;
    X509* issuer; // null: self-signed
    EVP_PKEY* signingKey;
    std::chrono::seconds validity;
};

// Returns the certificate unsigned; the caller adds extensions and then signs it.
CertificatePtr makeCertificate(const CertificateRequest& request)
{
    CertificatePtr certificate(X509_new());
    require(certificate != nullptr);
    X509* cert = certificate.get();
    require(X509_set_version(cert, X509_VERSION_3) == 1);

    BigNumPtr serial(BN_new());
    // A random serial keeps certificates of different runs apart; 127 bits fit in 16 bytes as a
    // positive number.
    require(serial != nullptr && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1);
    require(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr);

    // Five minutes of slack before now, so a client whose clock runs slightly behind still accepts it.
    require(X509_gmtime_adj(X509_getm_notBefore(cert), -300) != nullptr);
    // Counted from now, so with the slack above a validity of one hour spans 65 minutes.
    require(X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(request.validity.count())) != nullptr);

    X509_NAME* subject = X509_get_subject_name(cert);
    require(X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>("Valtora ERP simulator"), -1, -1,
                                       0) == 1);
    require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(request.commonName), -1, -1, 0) == 1);
    // The issuer name must equal the CA's subject, as clients build the chain by it.
    require(X509_set_issuer_name(cert, request.issuer != nullptr ? X509_get_subject_name(request.issuer) : subject) ==
            1);
    require(X509_set_pubkey(cert, request.subjectKey) == 1);
    return certificate;
}

void sign(X509* certificate, EVP_PKEY* key)
{
    // `X509_sign` returns the signature's size, not 1, on success.
    require(X509_sign(certificate, key, EVP_sha256()) > 0);
}

// The bytes belong to the BIO, so they are copied before the caller frees it.
QByteArray takeBio(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    require(size > 0 && data != nullptr);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray certificatePem(X509* certificate)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    require(bio != nullptr && PEM_write_bio_X509(bio.get(), certificate) == 1);
    return takeBio(bio.get());
}

QByteArray privateKeyPem(EVP_PKEY* key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM is unencrypted and QSslKey can read it without a passphrase.
    require(bio != nullptr && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1);
    return takeBio(bio.get());
}

} // namespace

ServerCredentials makeThrowAwayCredentials(std::chrono::seconds validity)
{
    const KeyPtr caKey = makeKey();
    const CertificatePtr ca =
        makeCertificate({caKey.get(), "Valtora ERP simulator CA", nullptr, caKey.get(), validity});
    // A path length of 0 lets this CA sign server certificates but no further CA.
    addExtension(ca.get(), nullptr, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca.get(), nullptr, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Has to be set before the server certificate is made, whose authority key identifier is
    // copied from it.
    addExtension(ca.get(), nullptr, NID_subject_key_identifier, "hash");
    sign(ca.get(), caKey.get());

    const KeyPtr serverKey = makeKey();
    const CertificatePtr server = makeCertificate({serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), validity});
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients match the address they connect to against these names, so both forms are listed.
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(server.get(), caKey.get());

    ServerCredentials credentials{QSslCertificate(certificatePem(ca.get()), QSsl::Pem),
                                  QSslCertificate(certificatePem(server.get()), QSsl::Pem),
                                  QSslKey(privateKeyPem(serverKey.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
    // Qt's constructors don't throw on PEM they can't read but give a null object, hence this
    // check.
    require(!credentials.caCertificate.isNull() && !credentials.serverCertificate.isNull() &&
            !credentials.serverKey.isNull());
    return credentials;
}

} // namespace valtora::erpsim
