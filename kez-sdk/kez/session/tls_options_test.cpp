#include "kez-sdk/kez/session/tls_options.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "base/testing/temp_dir.h"
#include "kez-sdk/kez/credentials/credentials.h"
#include "kez-sdk/kez/session/session.h"
#include "kez-sdk/kez/transport/curl_client.h"

namespace kez::session {
namespace {

// A key and certificate made at test time; the CA signs the others.
struct TestCert {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string certPem, keyPem;
  ~TestCert() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

std::string ToPem(X509* x) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, x);
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(n));
  BIO_free(b);
  return s;
}

std::string ToPem(EVP_PKEY* k) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(n));
  BIO_free(b);
  return s;
}

void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Signed by `issuer` (self-signed when null).
void MakeCert(TestCert& out, const char* cn, const TestCert* issuer, bool ca, bool server) {
  static long serial = 1;
  out.key = EVP_EC_gen("P-256");
  out.cert = X509_new();
  X509_set_version(out.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(out.cert), 3600);
  X509_set_pubkey(out.cert, out.key);
  X509_NAME* name = X509_get_subject_name(out.cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* issuerCert = issuer ? issuer->cert : out.cert;
  X509_set_issuer_name(out.cert, X509_get_subject_name(issuerCert));
  AddExt(out.cert, issuerCert, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  if (ca) AddExt(out.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (server) AddExt(out.cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1");
  if (!ca) AddExt(out.cert, issuerCert, NID_ext_key_usage, server ? "serverAuth" : "clientAuth");
  X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256());
  out.certPem = ToPem(out.cert);
  out.keyPem = ToPem(out.key);
}

// An HTTPS server on 127.0.0.1 that answers "ok" and, when asked, demands a
// client certificate signed by the CA. Stopped and joined by its destructor.
class TlsServer {
 public:
  TlsServer(const TestCert& ca, const TestCert& server, bool requireClient) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, server.cert);
    SSL_CTX_use_PrivateKey(ctx_, server.key);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx_), ca.cert);
    if (requireClient) SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  std::string URL() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      timeval tv{5, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, c);
      if (SSL_accept(ssl) == 1) {
        std::string req;
        char buf[1024];
        while (req.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          req.append(buf, static_cast<size_t>(n));
        }
        const char resp[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(ssl, resp, sizeof resp - 1);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      ::close(c);
    }
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// GETs the URL with the material installed; returns the body or "curl: <error>".
std::string Get(const std::string& url, const TLSMaterial& m) {
  CURL* h = curl_easy_init();
  std::string body;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  EXPECT_TRUE(ApplyTLSMaterial(h, m).has_value());
  CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  return rc == CURLE_OK ? body : std::string("curl: ") + curl_easy_strerror(rc);
}

class TlsOptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ca_ = new TestCert;
    MakeCert(*ca_, "Test CA", nullptr, true, false);
    server_ = new TestCert;
    MakeCert(*server_, "127.0.0.1", ca_, false, true);
    client_ = new TestCert;
    MakeCert(*client_, "client", ca_, false, false);
  }
  static void TearDownTestSuite() {
    delete client_;
    delete server_;
    delete ca_;
  }
  static TestCert* ca_;
  static TestCert* server_;
  static TestCert* client_;
  base::testing::TempDir dir_;
};
TestCert* TlsOptionsTest::ca_ = nullptr;
TestCert* TlsOptionsTest::server_ = nullptr;
TestCert* TlsOptionsTest::client_ = nullptr;

TEST_F(TlsOptionsTest, CABundleFromFileIsTheOnlyTrust) {
  TlsServer server(*ca_, *server_, false);
  TLSFiles files;
  files.CustomCABundle = dir_.Write("ca.pem", ca_->certPem);
  auto m = LoadTLSMaterial(files, {});
  ASSERT_TRUE(m.has_value()) << m.error().What();
  EXPECT_EQ(Get(server.URL(), *m), "ok");
  EXPECT_EQ(Get(server.URL(), TLSMaterial{}).rfind("curl: ", 0), 0u);  // the system roots do not know the test CA
  // A bundle of another CA replaces the roots, so the server is not trusted.
  TestCert other;
  MakeCert(other, "Other CA", nullptr, true, false);
  std::istringstream otherPem(other.certPem);
  TLSStreams s;
  s.CustomCABundle = &otherPem;
  auto wrong = LoadTLSMaterial(files, s);  // the stream wins over the file
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(Get(server.URL(), *wrong).rfind("curl: ", 0), 0u);
}

TEST_F(TlsOptionsTest, ClientCertificate) {
  TlsServer server(*ca_, *server_, true);
  TLSFiles files;
  files.CustomCABundle = dir_.Write("ca.pem", ca_->certPem);
  files.ClientTLSCert = dir_.Write("client.pem", client_->certPem);
  files.ClientTLSKey = dir_.Write("client.key", client_->keyPem);
  auto m = LoadTLSMaterial(files, {});
  ASSERT_TRUE(m.has_value()) << m.error().What();
  EXPECT_EQ(Get(server.URL(), *m), "ok");

  TLSFiles caOnly;
  caOnly.CustomCABundle = files.CustomCABundle;
  auto noClient = LoadTLSMaterial(caOnly, {});
  ASSERT_TRUE(noClient.has_value());
  EXPECT_EQ(Get(server.URL(), *noClient).rfind("curl: ", 0), 0u);

  std::istringstream cert(client_->certPem), key(client_->keyPem);
  TLSStreams s{nullptr, &cert, &key};
  auto fromStreams = LoadTLSMaterial(caOnly, s);
  ASSERT_TRUE(fromStreams.has_value());
  EXPECT_EQ(Get(server.URL(), *fromStreams), "ok");
}

TEST_F(TlsOptionsTest, Errors) {
  std::string ca = dir_.Write("ca.pem", ca_->certPem);
  std::string noCert = dir_.Write("empty.pem", "not a certificate\n");
  std::string cert = dir_.Write("c.pem", client_->certPem);
  std::string otherKey = dir_.Write("k.pem", server_->keyPem);
  struct Case {
    const char* name;
    TLSFiles files;
    std::string error;  // expected prefix
  } cases[] = {
      {"missing bundle", {dir_ / "absent.pem", "", ""},
       "LoadCustomCABundleError: failed to open custom CA bundle PEM file\ncaused by: No such file"},
      {"bundle without certificate", {noCert, "", ""},
       "LoadCustomCABundleError: failed to load custom CA bundle PEM file"},
      {"certificate only", {ca, cert, ""},
       "LoadClientTLSCertError: client TLS cert(true) and key(false) must both be provided"},
      {"key only", {"", "", otherKey},
       "LoadClientTLSCertError: client TLS cert(false) and key(true) must both be provided"},
      {"missing key file", {"", cert, dir_ / "absent.key"},
       "LoadClientTLSCertError: failed to open custom client TLS key file\ncaused by: "},
      {"missing cert file", {"", dir_ / "absent.crt", otherKey},
       "LoadClientTLSCertError: failed to open custom client TLS cert file\ncaused by: "},
      {"key of another certificate", {"", cert, otherKey},
       "LoadClientTLSCertError: unable to load x509 key pair from client cert\ncaused by: private key does not "
       "match public key"},
  };
  for (const auto& c : cases) {
    auto m = LoadTLSMaterial(c.files, {});
    ASSERT_FALSE(m.has_value()) << c.name;
    EXPECT_EQ(m.error().What().rfind(c.error, 0), 0u) << c.name << ": " << m.error().What();
  }
  EXPECT_TRUE(LoadTLSMaterial({}, {})->CABundlePEM.empty());
}

}  // namespace
}  // namespace kez::session

namespace kez::session {
namespace {

std::string Fetch(const transport::HTTPClientPtr& client, const std::string& url) {
  transport::HTTPRequest req;
  req.Method = "GET";
  req.Url = transport::ParseURL(url).first;
  auto [resp, err] = client->Do(req, false);
  if (err) return "error: " + err->What();
  auto [body, rerr] = platform::ReadAll(*resp->Body);
  return rerr ? "error: " + rerr->What() : body;
}

TEST_F(TlsOptionsTest, SessionInstallsTheBundleOnItsHTTPClient) {
  TlsServer server(*ca_, *server_, false);
  auto http = std::make_shared<transport::CurlClient>();
  EXPECT_NE(Fetch(http, server.URL()), "ok");  // the test CA is not trusted yet

  Options o;
  o.Config.WithHTTPClient(http).WithCredentials(credentials::AnonymousCredentials());
  o.SharedConfigFiles = std::vector<std::string>{};
  o.CustomCABundle = std::make_shared<std::istringstream>(ca_->certPem);
  auto s = NewSessionWithOptions(o);
  ASSERT_TRUE(s) << s.error().What();
  EXPECT_EQ(Fetch((*s)->Config->HTTPClient, server.URL()), "ok");
}

}  // namespace
}  // namespace kez::session
