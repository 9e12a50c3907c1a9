// queue_server: the reference queue and asset server on its own.
//
//   build/default/tools/queue_server/queue_server --port 0
//   build/default/tools/queue_server/queue_server --fault queue:500*2 --record requests.jsonl
//
// Prints the address it listens on, then one line per request, until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "queue_server.h"

namespace {

constexpr const char* kUsage = R"(Usage: queue_server [options]

The reference cross-promotion queue and asset server, on 127.0.0.1.

Options:
  --port N            listen on port N (0, the default: any free port)
  --catalogue FILE    the catalogue of promoted apps (default: the shipped
                      content/CrossPromo/catalogue.json)
  --files DIR         the folder the creatives, pages and banner art are served from
                      (default: "files" beside the catalogue)
  --record FILE       append one JSON line per request (method, path, headers, body)
  --fault SPEC        spoil answers of the API: [queue:|event:]KIND[*COUNT], KIND one of
                      a status (204, 400, 500, ...), malformed, truncated, wrong-types, no-ad-units,
                      wrong-app, huge (50 MiB), reset, redirect-loop, slow=MILLISECONDS; COUNT answers
                      go wrong, then the server answers normally (default: all). Repeatable.
  --help              show this text

Endpoints: POST /api/queue, POST /api/event, GET /click/<app id>, GET /ping, GET /<file>.
)";

// Returns the exit status as well as printing, so a caller can leave main in one statement. 2
// marks a bad command line; a server that cannot start ends with 1 instead.
int Fail(const std::string& message) {
  std::cerr << "queue_server: " << message << "\n(see --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  queue_server::Options options;
  options.catalogue = std::string(ARENA_CONTENT_DIR) + "/CrossPromo/catalogue.json";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read the value as an option: for "--port 0" at i = 1 it returns "0" and leaves i at 2.
    // Returns null when the option comes last. The next argument is taken whatever it looks like,
    // even with leading dashes.
    auto value = [&](std::string_view name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--port") {
      const char* text = value(arg);
      if (text == nullptr) return Fail("--port needs a number");
      char* end = nullptr;
      const long port = std::strtol(text, &end, 10);
      // `end` must reach the terminator, so "80x" is refused at the 'x'; an empty text also ends
      // there and needs its own test. The range is checked on the long, before the cast to int
      // could change the value.
      if (*text == '\0' || *end != '\0' || port < 0 || port > 65535) return Fail("--port takes 0..65535");
      options.port = static_cast<int>(port);
    } else if (arg == "--catalogue") {
      const char* text = value(arg);
      if (text == nullptr) return Fail("--catalogue needs a file");
      options.catalogue = text;
    } else if (arg == "--files") {
      const char* text = value(arg);
      if (text == nullptr) return Fail("--files needs a folder");
      options.files = text;
    } else if (arg == "--record") {
      const char* text = value(arg);
      if (text == nullptr) return Fail("--record needs a file");
      options.recordFile = text;
    } else if (arg == "--fault") {
      const char* text = value(arg);
      if (text == nullptr) return Fail("--fault needs a fault");
      std::string error;
      std::optional<queue_server::Fault> fault = queue_server::ParseFault(text, &error);
      if (!fault) return Fail("--fault " + std::string(text) + ": " + error);
      // Kept in command-line order, which is also the order in which the server looks for a fault
      // to apply.
      options.faults.push_back(*fault);
    } else {
      return Fail("unknown option '" + std::string(arg) + "'");
    }
  }

  // Request lines are printed from the server's threads, so they and the address line below share
  // this lock to stay whole. Being static, it needs no capture in the lambda.
  static std::mutex outputLock;
  options.requestLog = [](const std::string& line) {
    std::lock_guard lock(outputLock);
    std::cout << line << std::endl;
  };

  // Ended by SIGINT or SIGTERM, taken synchronously here rather than in a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before Start: new threads inherit the signal mask, and a thread without it could
  // take SIGINT's default action, ending the process before Stop runs.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  queue_server::QueueServer server(std::move(options));
  try {
    server.Start();
  } catch (const std::exception& error) {
    std::cerr << "queue_server: " << error.what() << '\n';
    return 1;
  }
  {
    std::lock_guard lock(outputLock);
    // Asks the server for the port, because with "--port 0" the number is known only once Start
    // has bound it.
    std::cout << "Listening on " << server.BaseUrl() << " (port " << server.Port() << ")" << std::endl;
  }
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
