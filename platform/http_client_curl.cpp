#include "platform/http_client.h"

#include "platform/curl_multi_driver.h"
#include "platform/paths.h"
#include "platform/secret_memory.h"

#include <curl/curl.h>
#include <QTimer>

#include <string_view>
#include <vector>

namespace zul {

namespace {

constexpr const char* kProtocols = "http,https";

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A header with an empty value is sent as "Name:"; curl would drop "Name: " entirely.
std::string HeaderLine(std::string_view name, const std::string& value) {
  return std::string(name) + (value.empty() ? ";" : ": " + value);
}

// A port as the settings hold it: decimal text, 1 to 65535; 0 when it is anything else.
long ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  long port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

uint16_t TransportError(CURLcode result, bool bodyTooLarge) {
  if (result == CURLE_OK) return 0;
  if (bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) return http_error::kBodyTooLarge;
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
      return http_error::kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return http_error::kLookupFailed;
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
      return http_error::kConnectFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_FAILED_INIT:
      return http_error::kStartFailed;
    default:
      return http_error::kOther;
  }
}

// The libcurl client. Every request uses a fresh easy handle on the thread's shared multi
// driver and a connection of its own that closes with the exchange (HTTP/1.0), so an idle
// client never holds a connection open.
//
// On the wire, in this order: "GET <path> HTTP/1.0" (the whole URL through a proxy), "Host",
// "Proxy-Authorization" (proxy with user name only), "Accept", "User-Agent", "Pragma: no-cache"
// (NoCache only). curl's own defaults are replaced or removed. An https:// URL through a proxy
// goes through a CONNECT tunnel, which carries the "Proxy-Authorization" instead.
class CurlHttpClient final : public THttpClient {
 public:
  ~CurlHttpClient() override { Release(); }

  bool IsIdle() const override { return state_ == State::Idle; }
  void GetASync() override;
  void Abort() override;

 private:
  enum class State { Idle, Running, Delivering };

  bool Prepare();
  bool SetTls(CURL* easy);
  bool SetConnection(CURL* easy);
  bool SetHeaders(CURL* easy);
  void Finished(CURLcode result);
  void Queue(uint16_t error, int status);
  void Deliver(uint16_t error, int status);
  void Release();
  static size_t Write(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<CurlMultiDriver> driver_;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<CURLU, UrlDeleter> url_;
  std::unique_ptr<curl_slist, HeaderListDeleter> headers_;
  std::string body_;
  bool body_too_large_ = false;
  State state_ = State::Idle;
  // A queued delivery runs only while the token it was queued with is still the current one:
  // Abort() and the destructor replace or drop it.
  std::shared_ptr<const bool> delivery_token_ = std::make_shared<const bool>(true);
};

void CurlHttpClient::GetASync() {
  if (!IsIdle()) Abort();
  state_ = State::Running;
  status_code_ = 0;
  body_.clear();
  body_too_large_ = false;
  if (!driver_) driver_ = CurlMultiDriver::ForThisThread();
  const bool prepared = Prepare();
  // curl holds its own copies now; these may carry the account or the proxy password.
  WipeText(URL);
  WipeText(ProxyPassword);
  if (!prepared || !driver_->Add(easy_.get(), [this](CURLcode result) { Finished(result); })) {
    Release();
    Queue(http_error::kStartFailed, 0);
  }
}

void CurlHttpClient::Abort() {
  Release();
  std::string().swap(body_);
  state_ = State::Idle;
  delivery_token_ = std::make_shared<const bool>(true);
}

bool CurlHttpClient::Prepare() {
  // Only http:// and https:// URLs: a URL taken from the settings must not reach file:// or
  // other schemes, and a URL without a scheme is refused rather than guessed.
  url_.reset(curl_url());
  if (!url_ || curl_url_set(url_.get(), CURLUPART_URL, URL.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  if (curl_url_get(url_.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  const std::string_view name(scheme);
  const bool web = name == "http" || name == "https";
  curl_free(scheme);
  if (!web) return false;

  easy_.reset(curl_easy_init());
  CURL* easy = easy_.get();
  if (!easy) return false;
  const auto maxBody = static_cast<curl_off_t>(max_body_bytes_);
  return curl_easy_setopt(easy, CURLOPT_CURLU, url_.get()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_0}) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long{connect_timeout_ms_}) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long{total_timeout_ms_}) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, maxBody) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttpClient::Write) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK && SetTls(easy) &&
         SetConnection(easy) && SetHeaders(easy);
}

// The certificate and the host name are always checked; only the set of trusted issuers can
// change.
bool CurlHttpClient::SetTls(CURL* easy) {
  if (curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK) {
    return false;
  }
  const std::string caFile = CaFileOverride();
  return caFile.empty() || curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
}

bool CurlHttpClient::SetConnection(CURL* easy) {
  if (!LocalAddr.empty() && LocalAddr != "0.0.0.0") {
    const std::string local = "host!" + LocalAddr;
    if (curl_easy_setopt(easy, CURLOPT_INTERFACE, local.c_str()) != CURLE_OK) return false;
  }
  // An empty proxy and no-proxy list override http_proxy and no_proxy from the environment:
  // the settings alone decide the route.
  if (curl_easy_setopt(easy, CURLOPT_NOPROXY, "") != CURLE_OK) return false;
  if (Proxy.empty()) return curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  const long port = ParsePort(ProxyPort);
  if (port == 0) return false;
  if (curl_easy_setopt(easy, CURLOPT_PROXY, Proxy.c_str()) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_PROXYPORT, port) != CURLE_OK ||
      curl_easy_setopt(easy, CURLOPT_PROXYTYPE, long{CURLPROXY_HTTP}) != CURLE_OK) {
    return false;
  }
  if (ProxyUsername.empty()) return true;
  // Basic credentials go with the first request instead of waiting for a 407.
  return curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long{CURLAUTH_BASIC}) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, ProxyUsername.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str()) == CURLE_OK;
}

bool CurlHttpClient::SetHeaders(CURL* easy) {
  std::vector<std::string> lines = {HeaderLine("Accept", Accept), HeaderLine("User-Agent", Agent)};
  if (NoCache) lines.push_back("Pragma: no-cache");
  lines.push_back("Proxy-Connection:");  // removes curl's keep-alive line on proxied requests
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (!longer) {
      curl_slist_free_all(list);
      return false;
    }
    list = longer;
  }
  headers_.reset(list);
  return curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get()) == CURLE_OK;
}

size_t CurlHttpClient::Write(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<CurlHttpClient*>(self);
  const size_t bytes = size * count;
  if (client->body_.size() + bytes > client->max_body_bytes_) {
    client->body_too_large_ = true;
    return 0;
  }
  client->body_.append(data, bytes);
  return bytes;
}

void CurlHttpClient::Finished(CURLcode result) {
  long status = 0;
  if (result == CURLE_OK) curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  const uint16_t error = TransportError(result, body_too_large_);
  Release();
  Queue(error, error == 0 ? static_cast<int>(status) : 0);
}

void CurlHttpClient::Queue(uint16_t error, int status) {
  state_ = State::Delivering;
  std::weak_ptr<const bool> token = delivery_token_;
  QTimer::singleShot(0, [this, token, error, status] {
    if (token.lock()) Deliver(error, status);
  });
}

void CurlHttpClient::Deliver(uint16_t error, int status) {
  state_ = State::Idle;
  status_code_ = status;
  if (error == 0 && RcvdStream) {
    if (RcvdStream->empty()) {
      *RcvdStream = std::move(body_);
    } else {
      RcvdStream->append(body_);
    }
  }
  std::string().swap(body_);
  // The handler may destroy this client: nothing touches it afterwards.
  RaiseRequestDone(error);
}

void CurlHttpClient::Release() {
  if (easy_ && driver_) driver_->Remove(easy_.get());
  easy_.reset();
  url_.reset();
  headers_.reset();
}

HttpClientFactory& Factory() {
  static HttpClientFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<THttpClient> CreateHttpClient() {
  if (Factory()) return Factory()();
  return std::make_unique<CurlHttpClient>();
}

void SetHttpClientFactory(HttpClientFactory factory) {
  Factory() = std::move(factory);
}

}  // namespace zul
