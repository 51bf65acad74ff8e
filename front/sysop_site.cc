/*
 * Decides who may see the sysop's page and answers its web requests. Answer first asks Admit: a
 * live session cookie is enough, otherwise the basic authentication password is checked, paced by
 * the account's and the address's waiting times. A right password starts a session whose token
 * goes back as the cookie. After that the path picks the picture, the view alone or the whole
 * page. Sessions and waiting times live in memory without a lock, so calls to Answer must not
 * overlap, and a restart forgets them.
 */
#include "front/sysop_site.h"

#include <sodium.h>

#include <cstdio>

#include <boost/beast/http/field.hpp>

#include "front/front_log.h"
#include "front/sysop_page.h"
#include "gamedb/clock.h"

namespace starlane {
namespace {

constexpr const char* kCookieName = "starlane_sysop";
// Counted from the log-in and not prolonged by use.
constexpr auto kSessionLength = std::chrono::hours(12);
constexpr std::size_t kMostSessions = 64;
constexpr std::size_t kLongestAuthorization = 512;
constexpr auto kSpacing = std::chrono::seconds(1);
constexpr auto kFailureMemory = std::chrono::hours(1);
constexpr std::size_t kMostPaces = 1024;

// The password of a basic authentication header ("Basic " + base64 of
// user:password); nothing when there is none.
std::optional<std::string> BasicPassword(const WebRequest& request) {
  const auto field = request.find(http::field::authorization);
  if (field == request.end()) return std::nullopt;
  const std::string value(field->value());
  constexpr std::string_view kBasic = "Basic ";
  if (value.size() > kLongestAuthorization || value.compare(0, kBasic.size(), kBasic) != 0) return std::nullopt;
  const std::string encoded = value.substr(kBasic.size());
  std::string decoded(encoded.size(), '\0');
  std::size_t length = 0;
  // With no characters to ignore and no end pointer, input that is not base64 to its very end
  // fails.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), encoded.data(),
                        encoded.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  decoded.resize(length);
  // The first colon ends the user name, so a password may hold colons: "any:a:b" gives "a:b".
  const auto colon = decoded.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return decoded.substr(colon + 1);
}

// The session cookie's token, when the request carries one.
std::optional<std::string> CookieToken(const WebRequest& request) {
  const auto field = request.find(http::field::cookie);
  if (field == request.end()) return std::nullopt;
  const std::string cookies(field->value());
  const std::string key = std::string(kCookieName) + "=";
  for (std::size_t at = 0; at < cookies.size();) {
    while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
    const auto end = std::min(cookies.find(';', at), cookies.size());
    // Compared only at the start of a cookie, so a longer name with the same ending does not
    // match. In "a=1; starlane_sysop=ab" the second turn starts at 5, the key is 15 long, and "ab"
    // is returned.
    if (cookies.compare(at, key.size(), key) == 0) return cookies.substr(at + key.size(), end - at - key.size());
    at = end;
  }
  return std::nullopt;
}

std::string NewToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

WebResponse Reply(const WebRequest& request, http::status status, const std::string& type, std::string body) {
  WebResponse response(status, request.version());
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  // The page carries its style and script inline, and fetches its view and picture from the same
  // site; each of these needs its entry here, since default-src refuses the rest.
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self'; "
               "connect-src 'self'; frame-ancestors 'none'");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  // Cleared only after prepare_payload, so a HEAD answer still gives the length that GET would
  // send.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

WebResponse AskForPassword(const WebRequest& request, const std::string& why) {
  WebResponse response = Reply(request, http::status::unauthorized, "text/plain; charset=utf-8", why);
  response.set(http::field::www_authenticate, "Basic realm=\"Starlane sysop\", charset=\"UTF-8\"");
  return response;
}

}  // namespace

SysopSite::SysopSite(FileOptions files, int nodes, std::string logPath)
    : files_(std::move(files)), nodes_(nodes), logPath_(std::move(logPath)) {}

void SysopSite::AddTo(FrontServer& server) {
  for (const char* path : {kSysopPath, kSysopViewPath, kSysopGalaxyPath}) {
    server.AddRoute(path,
                    [this](const WebRequest& request, const std::string& address) { return Answer(request, address); });
  }
}

SysopSite::Pace& SysopSite::PaceOf(const std::string& key) {
  // Addresses seen once are forgotten once they hold nothing back.
  const auto now = Clock::now();
  if (paces_.size() > kMostPaces) {
    std::erase_if(paces_, [&](const auto& pace) { return pace.second.next + kFailureMemory <= now; });
  }
  return paces_[key];
}

SysopSite::Access SysopSite::Admit(const WebRequest& request, const std::string& address, std::string* cookie) {
  const auto now = Clock::now();
  // Ended sessions go first, so a token still found below is a live one.
  std::erase_if(sessions_, [&](const auto& session) { return session.second <= now; });
  if (const auto token = CookieToken(request); token && sessions_.contains(*token)) return Access::kGranted;
  const auto password = BasicPassword(request);
  if (!password) return Access::kRefused;
  Pace& account = PaceOf(kSysopAccount);
  Pace& from = PaceOf("address " + address);
  if (now < account.next || now < from.next) {
    LogFrontEvent(logPath_, FrontEvent::kRefusedThrottled, address, kSysopAccount);
    return Access::kThrottled;
  }
  const bool right = SysopPasswordMatches(files_, *password);
  // Read again because the password hash takes time to compute: the wait runs from the check's
  // end.
  const auto checked = Clock::now();
  LogFrontEvent(logPath_, right ? FrontEvent::kLogIn : FrontEvent::kFailedLogIn, address, kSysopAccount);
  for (Pace* pace : {&account, &from}) {
    // An hour after the wait has run out, old failures no longer count: with next at 10:00, a
    // wrong try at 11:01 is failure 1 again.
    if (pace->failures > 0 && checked - pace->next > kFailureMemory) pace->failures = 0;
    // The owner in, the account's failures are forgotten; the address keeps
    // its own.
    pace->failures = right && pace == &account ? 0 : pace->failures + (right ? 0 : 1);
    // The longer of the two holds, so even a right password is followed by at least a second's
    // wait.
    pace->next = checked + std::max<Clock::duration>(kSpacing, Gatekeeper::FailureDelay(pace->failures));
  }
  if (!right) return Access::kRefused;
  // At 64 sessions one gives way: the first in token order, which for random tokens need not be
  // the oldest.
  if (sessions_.size() >= kMostSessions) sessions_.erase(sessions_.begin());
  *cookie = NewToken();
  sessions_[*cookie] = now + kSessionLength;
  return Access::kGranted;
}

WebResponse SysopSite::Answer(const WebRequest& request, const std::string& address) {
  std::string cookie;
  switch (Admit(request, address, &cookie)) {
    case Access::kRefused: return AskForPassword(request, "The sysop's page needs the editor password.\n");
    case Access::kThrottled:
      return AskForPassword(request, "Too many tries: wait a little, then give the editor password again.\n");
    case Access::kGranted: break;
  }
  std::string_view target(request.target().data(), request.target().size());
  // Without its query, "/sysop/galaxy.svg?at=1" equals kSysopGalaxyPath; the page's script adds
  // such a query on each refresh.
  const std::string path(target.substr(0, target.find_first_of("?#")));
  // Both outcomes come back through response, so a new session's cookie is sent even when reading
  // the game fails; the details go to stderr and the browser gets a plain sentence.
  WebResponse response = [&] {
    try {
      if (path == kSysopGalaxyPath) {
        return Reply(request, http::status::ok, "image/svg+xml", SysopGalaxySvg(files_));
      }
      const SysopView view = ReadSysopView(files_, nodes_, ReadClock());
      return Reply(request, http::status::ok, "text/html; charset=utf-8",
                   path == kSysopViewPath ? SysopViewHtml(view) : SysopPageHtml(view));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "SLFRONT: the sysop's page: %s\n", e.what());
      return Reply(request, http::status::internal_server_error, "text/plain; charset=utf-8",
                   "The game could not be read.\n");
    }
  }();
  // Filled only when Admit has just started a session. The cookie carries no age of its own:
  // sessions_ ends it. Path=/sysop covers all three addresses.
  if (!cookie.empty()) {
    response.set(http::field::set_cookie,
                 std::string(kCookieName) + "=" + cookie + "; Path=/sysop; HttpOnly; SameSite=Strict");
  }
  return response;
}

}  // namespace starlane
