// SLFRONT as one listening server: telnet, and the browser's page and
// WebSocket over HTTP, from one process that serves every caller
// asynchronously on one thread. Across all connections it keeps the
// gatekeeper's limits (front/gatekeeper.h), closes a connection that has not
// logged in within the log-on deadline, and bounds what each connection may
// hold (a WebSocket message of a few KiB, an HTTP request's head, the bytes
// in flight either way). Each caller who logs in gets his own SL2 on a
// pseudo-terminal on a free node; the server relays the bytes between the
// connection and the pseudo-terminal until either side ends.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <functional>
#include <memory>
#include <string>

#include "front/front_door.h"

namespace starlane {

namespace http = boost::beast::http;

using WebRequest = http::request<http::string_body>;
using WebResponse = http::response<http::string_body>;
// Answers one HTTP request of the web side; `address` is the caller's.
using WebHandler = std::function<WebResponse(const WebRequest& request, const std::string& address)>;

class FrontServer {
 public:
  // Serves the game of the working directory as `options` say; argv0 finds
  // SL2 beside SLFRONT.
  FrontServer(const FrontOptions& options, const char* argv0);
  ~FrontServer();
  FrontServer(const FrontServer&) = delete;
  FrontServer& operator=(const FrontServer&) = delete;

  // Answers GET and HEAD requests for `path` (exact, "/sysop" say) with
  // `handler`, before the page's files are looked at.
  void AddRoute(std::string path, WebHandler handler);

  // Listens and serves until SIGINT or SIGTERM; then hangs up every caller
  // (each game saves its player as at a hang-up) and returns the exit
  // status. Prints "SLFRONT: telnet on ADDRESS:PORT" and "SLFRONT: web on
  // ADDRESS:PORT" on standard output once listening.
  int Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page's files: `path` of a GET under `site`, or nothing for a path that
// is not a plain file name there (no "..", no hidden file).
std::optional<std::string> SiteFile(const std::string& site, std::string_view path);

}  // namespace starlane
