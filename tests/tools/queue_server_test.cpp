// The reference queue and asset server over real HTTP on 127.0.0.1, as a library and as
// the program.
#include "queue_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/http_client.h"
#include "support/temp_folder.h"

// The environment handed on to the spawned program; POSIX leaves this declaration to the code that
// uses it.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using queue_server::Fault;
using queue_server::FaultKind;
using queue_server::FaultTarget;
using queue_server::ParseFault;

// The build defines ARENA_CONTENT_DIR. The ids, file names and orders expected below must follow
// this catalogue.
const std::string kCatalogue = std::string(ARENA_CONTENT_DIR) + "/CrossPromo/catalogue.json";
// The two raw literals join into one JSON text. The recording test compares it byte for byte with
// what the server wrote down.
const std::string kQuery =
    R"({"idfa":"00000000-0000-0000-0000-000000000000","idfv":null,"app_id":"com.ostrevan.arena",)"
    R"("device_region":"US","device_language":"en","ad_units":["rewarded","banner"]})";

// Turns the callback client into a blocking call. The callback must run exactly once: without it
// get() waits forever, and a second set_value would throw.
http::Response Send(http::HttpClient& client, http::Request request) {
  std::promise<http::Response> answer;
  auto future = answer.get_future();
  client.Send(std::move(request), [&answer](const http::Response& response) { answer.set_value(response); });
  return future.get();
}

// The server starts in Start rather than in the constructor, so that a test can first choose its
// faults or record file.
class QueueServerThreadTest : public ::testing::Test {
 protected:
  // Redirects are not followed, so the tests see the 302 and 307 answers themselves and can check
  // their Location.
  QueueServerThreadTest() : client(http::ClientOptions{.followRedirects = false}) {}

  void Start(queue_server::Options options = {}) {
    // A test that names no catalogue gets the real one; a request log set by the test is always
    // replaced by the one below.
    if (options.catalogue.empty()) options.catalogue = kCatalogue;
    options.requestLog = [this](const std::string& line) {
      // The log is called on the server's threads while the test may be reading, so both sides
      // take this mutex.
      std::lock_guard lock(mutex);
      lines.push_back(line);
    };
    server = std::make_unique<queue_server::QueueServer>(std::move(options));
    server->Start();
  }
  http::Response Post(const std::string& path, const std::string& body) {
    // BaseUrl() ends in a slash, so paths are passed without a leading one: "api/queue" here
    // appears as "/api/queue" in the log and the record.
    return Send(client, {.method = http::Method::Post, .url = server->BaseUrl() + path, .body = body,
                         .contentType = "application/json; charset=utf-8"});
  }
  http::Response Get(const std::string& path) {
    return Send(client, {.method = http::Method::Get, .url = server->BaseUrl() + path});
  }
  std::vector<std::string> Lines() {
    // Returns a copy made under the lock, so the caller can walk it while further requests are
    // logged.
    std::lock_guard lock(mutex);
    return lines;
  }

  http::HttpClient client;
  std::mutex mutex;
  std::vector<std::string> lines;
  // Last, so that it stops (and its threads end) before what its request log writes to goes.
  std::unique_ptr<queue_server::QueueServer> server;
};

// The form is [target:]kind[=milliseconds][*count]. "queue:slow=1500*3" gives target Queue, kind
// Slow, delay 1500 ms and count 3. Without a target the fault applies to both endpoints, and
// without a count the field is 0, which means it stays until cleared.
TEST(QueueServerFaultTest, FaultsAreReadAsTheCommandLineWritesThem) {
  struct Case {
    const char* text;
    FaultKind kind;
    FaultTarget target;
    int status;
    int count;
    int delayMs;
  };
  const Case good[] = {
      {"500", FaultKind::Status, FaultTarget::Both, 500, 0, 0},
      {"queue:204", FaultKind::Status, FaultTarget::Queue, 204, 0, 0},
      {"event:400*2", FaultKind::Status, FaultTarget::Event, 400, 2, 0},
      {"malformed", FaultKind::Malformed, FaultTarget::Both, 0, 0, 0},
      {"event:truncated*4", FaultKind::Truncated, FaultTarget::Event, 0, 4, 0},
      {"queue:wrong-types", FaultKind::WrongTypes, FaultTarget::Queue, 0, 0, 0},
      {"no-ad-units*1", FaultKind::NoAdUnits, FaultTarget::Both, 0, 1, 0},
      {"wrong-app", FaultKind::WrongApp, FaultTarget::Both, 0, 0, 0},
      {"huge", FaultKind::Huge, FaultTarget::Both, 0, 0, 0},
      {"reset", FaultKind::Reset, FaultTarget::Both, 0, 0, 0},
      {"queue:redirect-loop*2", FaultKind::RedirectLoop, FaultTarget::Queue, 0, 2, 0},
      {"queue:slow=1500*3", FaultKind::Slow, FaultTarget::Queue, 0, 3, 1500},
  };
  for (const Case& c : good) {
    std::optional<Fault> fault = ParseFault(c.text);
    ASSERT_TRUE(fault) << c.text;
    EXPECT_EQ(fault->kind, c.kind) << c.text;
    EXPECT_EQ(fault->target, c.target) << c.text;
    EXPECT_EQ(fault->status, c.status) << c.text;
    EXPECT_EQ(fault->count, c.count) << c.text;
    EXPECT_EQ(fault->delay, std::chrono::milliseconds(c.delayMs)) << c.text;
  }
  // 99 and 600 bound the status codes from outside. "500*0" must be refused although a count left
  // out is stored as 0, so an explicit zero cannot turn into a lasting fault.
  for (const char* bad : {"", "99", "600", "queue:", "click:500", "500*0", "500*x", "slow=", "slow=-1", "slow=9999999",
                          "teapot"}) {
    // Fresh for each text, so a message left by an earlier one cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(ParseFault(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(QueueServerThreadTest, TheQueueAnswerHoldsTheRequestedUnitsInCatalogueOrderAsAddressesOnTheServer) {
  Start();
  http::Response answer = Post("api/queue", kQuery);
  ASSERT_EQ(answer.statusCode, 200) << answer.body;
  EXPECT_EQ(answer.Header("Content-Type"), "application/json");
  Json document = Json::parse(answer.body);
  EXPECT_EQ(document["app"], "com.ostrevan.arena");
  // ordered_json keeps members in document order. A plain nlohmann::json would sort them and give
  // "banner" before "rewarded", whatever the server sent.
  std::vector<std::string> units;
  for (auto& [unit, elements] : document["ad_units"].items()) units.push_back(unit);
  EXPECT_EQ(units, (std::vector<std::string>{"rewarded", "banner"}));

  std::vector<std::string> banners;
  for (const Json& element : document["ad_units"]["banner"]) banners.push_back(element["app_id"]);
  EXPECT_EQ(banners, (std::vector<std::string>{"com.ostrevan.gempuzzle", "com.ostrevan.farmtown",
                                               "com.ostrevan.skyjump", "com.ostrevan.wordquest"}));
  const Json& rewarded = document["ad_units"]["rewarded"][0];
  // The order of the keys is part of the expectation, not just their presence.
  std::vector<std::string> keys;
  for (auto& [key, value] : rewarded.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "app_store_product_page_id", "alternative_click_url", "app_name",
                                            "click_url", "impression_url", "app_type", "assets"}));
  EXPECT_EQ(rewarded["assets"]["video"], server->BaseUrl() + "creatives/gempuzzle.mp4");
  EXPECT_EQ(rewarded["assets"]["html"], server->BaseUrl() + "pages/gempuzzle.html");
  // Index 1 is farmtown, the second banner in the order checked above.
  EXPECT_EQ(document["ad_units"]["banner"][1]["impression_url"],
            server->BaseUrl() + "track/impression/com.ostrevan.farmtown");

  // Every address it names is served, with its type.
  const std::pair<std::string, std::string> files[] = {
      {rewarded["assets"]["video"], "video/mp4"},
      {rewarded["assets"]["html"], "text/html"},
      {document["ad_units"]["banner"][0]["assets"]["standard"], "image/png"},
      {document["ad_units"]["banner"][0]["assets"]["ipad"], "image/png"},
      {server->BaseUrl() + "banner.html", "text/html"},
  };
  for (const auto& [url, type] : files) {
    // These addresses are already absolute, so they go to Send directly; Get would put the base
    // address in front a second time.
    http::Response file = Send(client, {.url = url});
    EXPECT_EQ(file.statusCode, 200) << url;
    EXPECT_EQ(file.Header("Content-Type"), type) << url;
    // A size floor, so that an empty or token body with the right status and type does not pass.
    EXPECT_GT(file.body.size(), 100u) << url;
  }
  http::Response click = Get("click/com.ostrevan.kartrush");
  EXPECT_EQ(click.statusCode, 302);
  // The target uses the market scheme, which is not HTTP, so only the header is checked and
  // nothing is fetched from it.
  EXPECT_EQ(click.Header("Location"), "market://details?id=com.ostrevan.kartrush");
  EXPECT_EQ(Get("track/impression/com.ostrevan.farmtown").statusCode, 204);
}

TEST_F(QueueServerThreadTest, PathsOutsideTheFilesFolderAndUnknownFilesAreNotFound) {
  Start();
  // "%2e%2e" is the percent-encoded form of "..", which a check of the raw text alone would not
  // notice. The last, empty path asks for the server's root, which has no page either.
  for (const char* path : {"../catalogue.json", "creatives/../../catalogue.json", "%2e%2e/catalogue.json",
                           "creatives/none.mp4", ""}) {
    EXPECT_EQ(Get(path).statusCode, 404) << path;
  }
}

TEST_F(QueueServerThreadTest, TheConnectivityCheckAnswersNoContentAndIsLogged) {
  Start();
  const http::Response answer = Get("ping");
  EXPECT_EQ(answer.statusCode, 204);
  EXPECT_TRUE(answer.body.empty());
  const std::vector<std::string> logged = Lines();
  ASSERT_EQ(logged.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // line is left open.
  EXPECT_EQ(logged[0].rfind("GET /ping 204", 0), 0u) << logged[0];
}

TEST_F(QueueServerThreadTest, RequestsThatAreNotQueueRequestsAreAnsweredBadRequestWithTheReason) {
  Start();
  // Pairs a body with text its error must contain. The field names include their quotation marks,
  // so the message has to quote the field. In the last row the empty "ad_units" list is not what
  // gets reported; the numeric "idfa" is.
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "the body is not a JSON object"},
      {"[1]", "the body is not a JSON object"},
      {R"({"ad_units":["banner"],"idfa":"","device_region":"US","device_language":"en"})", "\"app_id\""},
      {R"({"app_id":"a","ad_units":"banner","idfa":"","device_region":"US","device_language":"en"})", "\"ad_units\""},
      {R"({"app_id":"a","ad_units":[1],"idfa":"","device_region":"US","device_language":"en"})", "\"ad_units\""},
      {R"({"app_id":"a","ad_units":[],"idfa":5,"device_region":"US","device_language":"en"})", "\"idfa\""},
  };
  for (const auto& [body, reason] : cases) {
    http::Response answer = Post("api/queue", body);
    EXPECT_EQ(answer.statusCode, 400) << body;
    // The reason comes back as JSON too, in the "error" member.
    const std::string error = Json::parse(answer.body)["error"];
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  EXPECT_EQ(Post("api/event", "{}").statusCode, 400) << "an event names its type";
  EXPECT_EQ(Post("api/event", R"({"event_type":"display"})").statusCode, 200);
}

TEST_F(QueueServerThreadTest, CountedFaultsSpoilOnlyTheirEndpointAndThenTheServerRecovers) {
  // Two faults are active together, one per endpoint. The event request between the queue requests
  // must not use up the queue's count: the queue answers 500, 500, then 200.
  Start({.faults = {*ParseFault("queue:500*2"), *ParseFault("event:204")}});
  EXPECT_EQ(Post("api/queue", kQuery).statusCode, 500);
  EXPECT_EQ(Post("api/event", R"({"event_type":"display"})").statusCode, 204);
  EXPECT_EQ(Post("api/queue", kQuery).statusCode, 500);
  EXPECT_EQ(Post("api/queue", kQuery).statusCode, 200);
  EXPECT_EQ(Post("api/event", R"({"event_type":"display"})").statusCode, 204) << "an uncounted fault stays";

  // Removes the uncounted event fault, which would otherwise last. The faults that follow name no
  // target and have a count of 1, so the next queue request uses each one up before another is
  // set.
  server->ClearFaults();
  server->SetFault(*ParseFault("no-ad-units*1"));
  // Comparing the whole body shows that "ad_units" is left out altogether, not sent empty.
  EXPECT_EQ(Post("api/queue", kQuery).body, R"({"app":"com.ostrevan.arena"})");
  server->SetFault(*ParseFault("wrong-app*1"));
  EXPECT_EQ(Json::parse(Post("api/queue", kQuery).body)["app"], "com.example.another.app");
  server->SetFault(*ParseFault("malformed*1"));
  // accept reports invalid JSON as false, where parse would throw.
  EXPECT_FALSE(Json::accept(Post("api/queue", kQuery).body));
  server->SetFault(*ParseFault("truncated*1"));
  const std::string cut = Post("api/queue", kQuery).body;
  EXPECT_FALSE(Json::accept(cut));
  // Invalid JSON alone would not tell a cut answer from a malformed one, so the beginning must
  // still be that of a real answer.
  EXPECT_EQ(cut.rfind("{\"app\":", 0), 0u) << "it starts as an answer";
  server->SetFault(*ParseFault("reset*1"));
  // The failure shows as a transport error, not as a status. If the client quietly retried, the
  // retry would find the single-use fault spent and succeed, and this check would fail.
  EXPECT_EQ(Post("api/queue", kQuery).error, http::TransportError::ConnectionLost);
  EXPECT_EQ(Post("api/queue", kQuery).statusCode, 200);
  // A redirect to itself that keeps the method (307), until the fault's count is used up.
  server->SetFault(*ParseFault("queue:redirect-loop*2"));
  // Since the client does not follow, each Post uses one of the two counts; a following client
  // would spend both within a single Post.
  for (int answer = 0; answer < 2; ++answer) {
    const http::Response redirected = Post("api/queue", kQuery);
    EXPECT_EQ(redirected.statusCode, 307);
    EXPECT_EQ(redirected.Header("Location").value_or(""), server->BaseUrl() + "api/queue");
  }
  EXPECT_EQ(Post("api/queue", kQuery).statusCode, 200);
}

TEST_F(QueueServerThreadTest, EveryRequestIsOneLineAndOneRecordedJsonLine) {
  const engine::testing::TempFolder folder;
  const std::filesystem::path record = folder / "record.jsonl";
  Start({.recordFile = record});
  Post("api/queue", kQuery);
  Post("api/event", R"({"event_type":"display"})");
  Get("creatives/none.mp4");
  // Holds the test until the last request is counted, before the log and the file are read.
  ASSERT_TRUE(server->WaitForRequests("/creatives/none.mp4", 1, 5s));

  const std::vector<std::string> expected = {"POST /api/queue 200", "POST /api/event 200",
                                             "GET /creatives/none.mp4 404"};
  auto printed = Lines();
  ASSERT_EQ(printed.size(), 3u);
  // The added space ends the status field, so the whole number has to match and not just its first
  // digits.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(printed[i].rfind(expected[i] + " ", 0), 0u) << printed[i];

  std::ifstream in(record);
  std::vector<Json> recorded;
  // Each line must parse by itself, so one record may not spread over several lines.
  for (std::string line; std::getline(in, line);) recorded.push_back(Json::parse(line));
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0]["method"], "POST");
  EXPECT_EQ(recorded[0]["path"], "/api/queue");
  // The body is recorded as a string holding the original text, not as nested JSON, so even its
  // spacing and key order survive.
  EXPECT_EQ(recorded[0]["body"], kQuery);
  EXPECT_EQ(recorded[0]["headers"]["Content-Type"], "application/json; charset=utf-8");
  EXPECT_EQ(recorded[2]["path"], "/creatives/none.mp4");
  EXPECT_EQ(server->RequestCount("/api/queue"), 1u);
}

TEST_F(QueueServerThreadTest, ACatalogueThatCannotBeReadStopsTheStart) {
  const engine::testing::TempFolder folder;
  const std::filesystem::path bad = folder / "catalogue.json";
  // In turn: "apps" is not a list, the top level is not an object, an app lacks its id, and the
  // text is not JSON at all.
  for (const char* text : {"{\"apps\": 3}", "[]", "{\"apps\": [{\"app_name\": \"no id\"}]}", "not json"}) {
    engine::testing::WriteFile(bad, text);
    // Built directly instead of through the fixture, because construction must succeed and only
    // Start may throw.
    queue_server::QueueServer broken({.catalogue = bad, .files = folder.Path()});
    // nlohmann's own exceptions do not derive from std::runtime_error, so Start has to report
    // parse and type errors as one.
    EXPECT_THROW(broken.Start(), std::runtime_error) << text;
  }
  queue_server::QueueServer missing({.catalogue = "/nonexistent/catalogue.json"});
  EXPECT_THROW(missing.Start(), std::runtime_error);
}

// The program: its help, and a run on a free port until it is told to stop.
class QueueServerProgramThreadTest : public ::testing::Test {
 protected:
  // Starts the program with `args`; its standard output is read from `output`.
  pid_t Spawn(std::vector<std::string> args) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes the read end,
    // which only the test uses.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), ARENA_QUEUE_SERVER_PROGRAM);
    // These pointers refer into the strings of `args`, so they are collected after the insert,
    // which may move the strings. The list must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, ARENA_QUEUE_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's copy of the write end closed just above, reading reaches end of file once
    // the program has exited; an open copy would make ReadLine block.
    output = ::fdopen(pipeFds[0], "r");
    return pid;
  }
  // Keeps the newline, so a blank line comes back as "\n" and an empty result means end of file or
  // an error. A line longer than 4095 bytes arrives in pieces.
  std::string ReadLine() {
    char buffer[4096];
    return std::fgets(buffer, sizeof buffer, output) == nullptr ? std::string() : std::string(buffer);
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives the exit code, or -1 when a signal ended the program.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~QueueServerProgramThreadTest() override {
    if (output != nullptr) std::fclose(output);
  }
  std::FILE* output = nullptr;
};

TEST_F(QueueServerProgramThreadTest, HelpNamesEveryOption) {
  pid_t pid = Spawn({"--help"});
  std::string text;
  // The output is read to its end before waiting, since a program blocked on a full pipe would
  // never exit.
  for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) text += line;
  EXPECT_EQ(Wait(pid), 0);
  for (const char* option : {"--port", "--catalogue", "--files", "--record", "--fault", "--help"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

TEST_F(QueueServerProgramThreadTest, RunsOnTheFreePortItPrintsUntilTerminated) {
  // Port 0 lets the system choose a free port, so the test learns it from the first line printed.
  pid_t pid = Spawn({"--port", "0", "--fault", "event:500"});
  const std::string first = ReadLine();
  const std::size_t at = first.find("(port ");
  ASSERT_NE(at, std::string::npos) << first;
  // "(port " is six characters long, so the digits start at at + 6; stoi stops at the first
  // character that is not a digit.
  const int port = std::stoi(first.substr(at + 6));
  ASSERT_GT(port, 0);
  http::HttpClient client;
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(Send(client, {.method = http::Method::Post, .url = base + "api/queue", .body = kQuery}).statusCode, 200);
  // Without the fault this body would be answered 400 for its missing event type, so 500 shows
  // that the fault takes precedence.
  EXPECT_EQ(Send(client, {.method = http::Method::Post, .url = base + "api/event", .body = "{}"}).statusCode, 500);
  // Output to a pipe is normally block-buffered, so these reads return only if the program flushes
  // its lines while it runs.
  EXPECT_EQ(ReadLine().rfind("POST /api/queue 200 ", 0), 0u);
  EXPECT_EQ(ReadLine().rfind("POST /api/event 500 ", 0), 0u);
  ::kill(pid, SIGTERM);
  // A default SIGTERM death would give -1 here; 0 requires the program to catch the signal and
  // exit normally.
  EXPECT_EQ(Wait(pid), 0);

  pid = Spawn({"--fault", "teapot"});
  EXPECT_EQ(Wait(pid), 2) << "a bad option is refused";
}

}  // namespace
