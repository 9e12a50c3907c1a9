// The HTTP client against the loopback server: answers, redirects, keep-alive, downloads
// and every way a transfer can go wrong. Transfers complete on the client's worker thread,
// so these suites carry "Thread" in their names and run under ThreadSanitizer.
#include "platform/http/http_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::LoopbackServer;
using engine::testing::ReadFile;
using test_support::Reply;

// Letter i is 'a' + (i * 7) % 26, so a body starts a, h, o, v, c. Since 7 and 26 share no factor,
// all 26 letters pass before the sequence repeats. A lost, doubled or swapped piece therefore
// shows up in a comparison unless the shift is a multiple of 26; a 32 KiB piece is not one, as
// 32768 % 26 is 8.
std::string PatternedBody(std::size_t count) {
  std::string text(count, '\0');
  for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
  return text;
}

// Gives a test its own loopback server and its own empty folder, so request counts and folder
// listings start from nothing. Clients are locals of the test bodies and so are destroyed before
// the server and the folder go.
class HttpClientThreadTest : public ::testing::Test {
 protected:
  HttpClientThreadTest() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and the
    // finished name is read back from the same string.
    std::string pattern = (fs::temp_directory_path() / "arena-http-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
  }
  ~HttpClientThreadTest() override {
    // The write fault is set through a free function, not on a client, so it would outlast the
    // test that installed it. Clearing it here also covers tests that leave early through an
    // ASSERT.
    http::SetDownloadWriteFaultForTests({});
    std::error_code ec;
    // The error_code overload does not throw on a file system error; an exception leaving a
    // destructor would end the whole test program.
    fs::remove_all(folder, ec);
  }

  // Turns the callback form into a blocking call: the callback fulfils a promise on the worker
  // thread while the test thread waits on its future. A promise takes one value, so a second
  // completion would throw inside the callback.
  static http::Response Send(http::HttpClient& client, http::Request request) {
    // The callback shares ownership of the promise. If the wait below gives up and throws, a
    // completion that arrives later still finds a live promise and not a dead stack object.
    auto done = std::make_shared<std::promise<http::Response>>();
    std::future<http::Response> answer = done->get_future();
    client.Send(std::move(request), [done](const http::Response& response) { done->set_value(response); });
    // The time limit turns a completion that never comes into one failed test in place of a
    // hanging run.
    if (answer.wait_for(20s) != std::future_status::ready) throw std::runtime_error("no completion");
    return answer.get();
  }
  static http::Response Get(http::HttpClient& client, const std::string& url) {
    return Send(client, {.method = http::Method::Get, .url = url});
  }

  struct Downloaded {
    http::Response response;
    std::vector<http::Progress> progress;
  };
  // Blocks like Send, but also collects the progress reports. The handle goes into the fixture, so
  // it outlives this call, and a further download in the same test replaces it.
  Downloaded Download(http::HttpClient& client, http::DownloadRequest request) {
    auto done = std::make_shared<std::promise<http::Response>>();
    std::future<http::Response> answer = done->get_future();
    // The worker thread appends here without a lock. The test thread reads the list after the
    // future is ready, so progress must never be reported after the completion callback; a late
    // report would be a data race.
    auto progress = std::make_shared<std::vector<http::Progress>>();
    handle = client.DownloadToFile(std::move(request),
                                   {.progress = [progress](const http::Progress& p) { progress->push_back(p); },
                                    .completed = [done](const http::Response& r) { done->set_value(r); }});
    if (answer.wait_for(20s) != std::future_status::ready) throw std::runtime_error("no completion");
    return {answer.get(), *progress};
  }

  // Files left in the download folder (partial files included).
  std::vector<std::string> FolderContent() const {
    std::vector<std::string> names;
    // The order of directory entries is unspecified and subfolders are not entered, so tests
    // compare the result with an empty list or with a single name.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  LoopbackServer server;
  fs::path folder;
  http::Download handle;
};

TEST_F(HttpClientThreadTest, GetReturnsStatusHeadersAndBody) {
  // The route is registered without a query, yet it answers "/hello?x=1"; the query is checked
  // separately in the received request.
  server.Serve("/hello", {.contentType = "text/plain", .body = "hi there", .headers = {{"X-Token", "42"}}});
  http::HttpClient client;
  http::Response response = Get(client, server.Url("/hello?x=1"));
  EXPECT_EQ(response.error, http::TransportError::None) << response.errorMessage;
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.body, "hi there");
  // Header names are asked for in another case than the server was given ("X-TOKEN" for
  // "X-Token"), because HTTP header names do not depend on case.
  EXPECT_EQ(response.Header("content-type").value_or(""), "text/plain");
  EXPECT_EQ(response.Header("X-TOKEN").value_or(""), "42");
  // A header that did not arrive is an empty optional, which callers can tell from a header with
  // an empty value.
  EXPECT_FALSE(response.Header("X-Missing").has_value());
  // This must be an ASSERT: the lines below index element 0 and would read outside the list if no
  // request had arrived.
  ASSERT_EQ(server.Received().size(), 1u);
  EXPECT_EQ(server.Received()[0].method, "GET");
  EXPECT_EQ(server.Received()[0].query, "x=1");
}

TEST_F(HttpClientThreadTest, PostSendsBodyTypeAndHeadersAndKeepsTheSentBody) {
  server.Serve("/api/queue", {.status = 201, .contentType = "application/json", .body = R"({"ok":true})"});
  http::HttpClient client;
  const std::string body = R"({"app":"com.ostrevan.arena","units":["banner"]})";
  http::Response response = Send(client, {.method = http::Method::Post,
                                          .url = server.Url("/api/queue"),
                                          .headers = {{"X-Request", "7"}},
                                          .body = body,
                                          .contentType = "application/json"});
  EXPECT_EQ(response.statusCode, 201);
  EXPECT_EQ(response.body, R"({"ok":true})");
  // The response carries the request body back, so a completion handler can see what was posted
  // without keeping its own copy.
  EXPECT_EQ(response.sentBody, body);
  ASSERT_EQ(server.Received().size(), 1u);
  const test_support::ReceivedRequest received = server.Received()[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, body);
  EXPECT_EQ(received.Header("Content-Type"), "application/json");
  EXPECT_EQ(received.Header("X-Request"), "7");
  // "Expect: 100-continue" would have the client wait for an interim answer before sending the
  // body, which costs time with servers that never give one.
  EXPECT_EQ(received.Header("Expect"), "");
}

// Two separate questions are checked: error tells whether an HTTP answer arrived,
// IsSuccessStatusCode whether its status is in the 2xx range. A 404 thus has error None and
// success false. 299 and 400 are there to catch a range that is cut too short or too wide.
TEST_F(HttpClientThreadTest, EveryStatusIsAnAnswerNotATransportFailure) {
  struct Case {
    int status;
    bool success;
  };
  for (Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{400, false}, Case{404, false},
                 Case{500, false}, Case{503, false}}) {
    // Serving the path again replaces the reply of the round before. A 204 answer has no body by
    // the HTTP standard, so it is served without one.
    server.Serve("/s", {.status = c.status, .body = c.status == 204 ? "" : "x"});
    http::HttpClient client;
    http::Response response = Get(client, server.Url("/s"));
    EXPECT_EQ(response.error, http::TransportError::None) << c.status;
    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_EQ(response.IsSuccessStatusCode(), c.success) << c.status;
  }
}

TEST_F(HttpClientThreadTest, RedirectsAreFollowedOnlyByClientsThatFollowThem) {
  // The target carries a query, so the check on effectiveUrl also shows that following a redirect
  // does not drop it.
  server.Serve("/click", {.status = 302, .body = "", .headers = {{"Location", server.Url("/store?id=com.x")}}});
  server.Serve("/store", {.contentType = "text/html", .body = "<html>store</html>"});

  http::HttpClient following({.followRedirects = true});
  http::Response followed = Get(following, server.Url("/click"));
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_EQ(followed.body, "<html>store</html>");
  EXPECT_EQ(followed.effectiveUrl, server.Url("/store?id=com.x"));
  EXPECT_EQ(followed.Header("Location"), std::nullopt) << "only the final answer's headers";
  EXPECT_EQ(server.RequestCount("/store"), 1u);

  // The second client gets the same 302 but hands it to the caller with its Location header
  // intact. The count for /store stays at the 1 left by the first client, which shows that no
  // hidden request was made.
  http::HttpClient notFollowing({.followRedirects = false});
  http::Response answer = Get(notFollowing, server.Url("/click"));
  EXPECT_EQ(answer.statusCode, 302);
  EXPECT_EQ(answer.Header("location").value_or(""), server.Url("/store?id=com.x"));
  EXPECT_EQ(server.RequestCount("/store"), 1u) << "the redirect was not followed";
}

// A server must not be able to steer the client to a local file through a Location header. The
// empty body shows that nothing of the file reached the caller; which error is reported is left
// open.
TEST_F(HttpClientThreadTest, RedirectsStayOnHttpAndHttps) {
  server.Serve("/evil", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  http::HttpClient client;
  http::Response response = Get(client, server.Url("/evil"));
  EXPECT_NE(response.error, http::TransportError::None);
  EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpClientThreadTest, RedirectLoopsEndWithTooManyRedirects) {
  // The Location is a relative path, so the client also has to resolve it against the address it
  // has just asked.
  server.Serve("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
  http::HttpClient client({.maxRedirects = 3});
  http::Response response = Get(client, server.Url("/loop"));
  EXPECT_EQ(response.error, http::TransportError::TooManyRedirects);
  // The first request plus the 3 allowed redirects make 4 requests; the fourth 302 is the one that
  // ends the transfer.
  EXPECT_EQ(server.RequestCount("/loop"), 4u);
}

// Open connections are shared between clients, not kept by each one: two clients take turns and
// the server still sees a single connection. Get waits for its answer, so requests never overlap;
// overlapping ones could need further connections.
TEST_F(HttpClientThreadTest, RequestsToOneHostReuseOneConnection) {
  server.Serve("/ping", {.body = "pong"});
  http::HttpClient first;
  http::HttpClient second;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Get(i % 2 == 0 ? first : second, server.Url("/ping")).body, "pong");
  }
  EXPECT_EQ(server.Received().size(), 10u);
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(HttpClientThreadTest, BadAddressesFailWithoutAnyRequest) {
  http::HttpClient client;
  for (const std::string& url : std::vector<std::string>{"", "not an address", "ftp://127.0.0.1/x", "file:///etc/passwd", "http://",
                                "gopher://127.0.0.1:70/", std::string("http://127.0.0.1/a\0b", 20)}) {
    http::Response response = Get(client, url);
    EXPECT_EQ(response.error, http::TransportError::InvalidUrl) << url;
    EXPECT_FALSE(response.errorMessage.empty());
  }
  // A line break in a header value would start a second header on the wire. Such a request is
  // refused as a whole and reports the same error as a bad address.
  http::Response badHeader = Send(client, {.url = server.Url("/"), .headers = {{"X-A", "1\r\nX-Injected: 2"}}});
  EXPECT_EQ(badHeader.error, http::TransportError::InvalidUrl);
  // Nothing reached the server, so the header check happens before the request is sent.
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(HttpClientThreadTest, ARefusedConnectionIsAConnectFailure) {
  int closedPort = 0;
  {
    // The server exists just long enough to be given a free port. Once the block ends nothing
    // listens there, so connecting is refused at once and no timeout is involved.
    LoopbackServer gone;
    closedPort = gone.Port();
  }
  http::HttpClient client;
  http::Response response = Get(client, "http://127.0.0.1:" + std::to_string(closedPort) + "/");
  EXPECT_EQ(response.error, http::TransportError::Connect);
  // Without an answer the status stays 0, so a caller has to look at HasResponse or error before
  // it makes sense of the status.
  EXPECT_EQ(response.statusCode, 0);
  EXPECT_FALSE(response.HasResponse());
}

TEST_F(HttpClientThreadTest, BodiesOverTheSizeLimitAreRefused) {
  server.Serve("/big", {.body = PatternedBody(64 * 1024)});
  // The body is 65536 bytes against a limit of 1000. The result is an error of its own kind, not a
  // body cut off at the limit.
  http::HttpClient client({.maxResponseBytes = 1000});
  EXPECT_EQ(Get(client, server.Url("/big")).error, http::TransportError::TooLarge);
}

TEST_F(HttpClientThreadTest, AStalledAnswerEndsWithATimeout) {
  // The server stops after 100 of 10000 bytes, so the answer has begun and a limit on connecting
  // alone would not end this transfer.
  server.Serve("/hang", {.body = PatternedBody(10000), .stallAfter = 100});
  http::HttpClient client({.stallTimeout = 200ms});
  http::Response response = Get(client, server.Url("/hang"));
  EXPECT_EQ(response.error, http::TransportError::Timeout);
}

// In the task forms a transport failure does not come back in Response::error; waiting on the task
// throws HttpRequestException, which carries the same TransportError value as the callback form.
TEST_F(HttpClientThreadTest, TheTaskFormsReportTransportFailuresAsExceptions) {
  server.Serve("/ok", {.body = "fine"});
  http::HttpClient client;
  base::Task<http::Response> ok = client.GetAsync(server.Url("/ok"));
  // The test thread keeps pumping while it waits, so work queued for this thread can run and the
  // task can finish; a plain blocking wait could hold up such work.
  EXPECT_EQ(base::WaitWhilePumping(ok).body, "fine");
  base::Task<http::Response> posted = client.PostAsync(server.Url("/ok"), "payload", "text/plain");
  EXPECT_EQ(base::WaitWhilePumping(posted).sentBody, "payload");

  base::Task<http::Response> bad = client.GetAsync("ftp://127.0.0.1/");
  try {
    base::WaitWhilePumping(bad);
    // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
    FAIL() << "expected a transport failure";
  } catch (const http::HttpRequestException& failure) {
    EXPECT_EQ(failure.Error(), http::TransportError::InvalidUrl);
  }
}

TEST_F(HttpClientThreadTest, DownloadsGoIntoTheFileWithProgress) {
  const std::string body = PatternedBody(300 * 1024);
  // 300 KiB in pieces of 32 KiB make ten pieces, enough for several progress reports even if some
  // pieces are read together.
  server.Serve("/file.bin", {.body = body, .dripBytes = 32 * 1024, .dripInterval = 1ms});
  http::HttpClient client;
  const fs::path target = folder / "file.bin";
  Downloaded result = Download(client, {.url = server.Url("/file.bin"), .path = target.string()});
  EXPECT_EQ(result.response.error, http::TransportError::None) << result.response.errorMessage;
  EXPECT_EQ(result.response.statusCode, 200);
  EXPECT_EQ(result.response.bytesReceived, body.size());
  EXPECT_EQ(ReadFile(target), body);
  // The one entry must be the target itself, so a partial file under another name may not stay
  // behind after success.
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"file.bin"});
  ASSERT_GE(result.progress.size(), 2u);
  for (std::size_t i = 1; i < result.progress.size(); ++i) {
    // Strictly greater: a report that repeats the previous count fails the test as well as one
    // that goes backwards.
    EXPECT_GT(result.progress[i].received, result.progress[i - 1].received);
  }
  // The last report has to cover the whole body, otherwise a progress bar driven by these reports
  // would stop short of full.
  EXPECT_EQ(result.progress.back().received, body.size());
  EXPECT_EQ(result.progress.back().total, body.size());
  EXPECT_FLOAT_EQ(result.progress.back().Fraction(), 1.0f);
}

// The old file has to survive a transfer that breaks after 20000 of 50000 bytes, so data may not
// go into the target before the download is complete. The second download then shows that an
// existing file is no obstacle to a finished one.
TEST_F(HttpClientThreadTest, ADownloadReplacesTheOldFileOnlyWhenComplete) {
  const fs::path target = folder / "kept.bin";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the download touches the same path.
  std::ofstream(target) << "old content";
  server.Serve("/broken", {.body = PatternedBody(50000), .resetAfter = 20000});
  http::HttpClient client;
  Downloaded failed = Download(client, {.url = server.Url("/broken"), .path = target.string()});
  EXPECT_NE(failed.response.error, http::TransportError::None);
  EXPECT_EQ(ReadFile(target), "old content");

  server.Serve("/fine", {.body = "new content"});
  Downloaded replaced = Download(client, {.url = server.Url("/fine"), .path = target.string()});
  EXPECT_EQ(replaced.response.error, http::TransportError::None);
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"kept.bin"});
}

// Every fault leaves the folder empty: no file under its name and no partial file.
TEST_F(HttpClientThreadTest, FailedDownloadsLeaveNoFileBehind) {
  struct Case {
    const char* name;
    Reply reply;
    http::TransportError error;
    int status;
  };
  const std::string body = PatternedBody(200 * 1024);
  // Broken transfers still report status 200, because the header had arrived before the fault. The
  // 404 and 500 rows are complete answers with error None, yet their bodies must not end up under
  // the requested name. In the second row the server announces 409600 bytes and sends 204800, so a
  // body that ends early counts as a lost connection.
  const std::vector<Case> cases = {
      {"reset mid-body", {.body = body, .resetAfter = 64 * 1024}, http::TransportError::ConnectionLost, 200},
      {"shorter than its length", {.body = body, .declaredLength = body.size() * 2}, http::TransportError::ConnectionLost, 200},
      {"stall past the limit", {.body = body, .stallAfter = 64 * 1024}, http::TransportError::Timeout, 200},
      {"not found", {.status = 404, .body = "missing"}, http::TransportError::None, 404},
      {"server error", {.status = 500, .body = "boom"}, http::TransportError::None, 500},
  };
  http::HttpClient client;
  // The rounds share one route and one target name, so a file left by one case would also fail the
  // cases after it.
  for (const Case& c : cases) {
    server.Serve("/f", c.reply);
    Downloaded result = Download(client, {.url = server.Url("/f"), .path = (folder / "f.bin").string(),
                                          .stallTimeout = 1000ms});
    EXPECT_EQ(result.response.error, c.error) << c.name << ": " << result.response.errorMessage;
    EXPECT_EQ(result.response.statusCode, c.status) << c.name;
    EXPECT_TRUE(FolderContent().empty()) << c.name;
  }
}

TEST_F(HttpClientThreadTest, ASlowDripThatKeepsComingFinishes) {
  // 5000 bytes in pieces of 200 are 25 pieces with 24 gaps, about 1440 ms in all against a limit
  // of 1000 ms. A limit on the total time would fail here; one on the silence between pieces does
  // not.
  const std::string body = PatternedBody(5000);
  server.Serve("/drip", {.body = body, .dripBytes = 200, .dripInterval = 60ms});
  http::HttpClient client;
  // 25 pieces 60 ms apart take longer than the stall limit in all, but never come close to it
  // between two pieces, even on a busy machine.
  Downloaded result = Download(client, {.url = server.Url("/drip"), .path = (folder / "d").string(),
                                        .stallTimeout = 1000ms});
  EXPECT_EQ(result.response.error, http::TransportError::None) << result.response.errorMessage;
  EXPECT_EQ(ReadFile(folder / "d"), body);
}

TEST_F(HttpClientThreadTest, DownloadsOverTheirSizeLimitAreRefused) {
  server.Serve("/big", {.body = PatternedBody(100000)});
  // This body comes in pieces of 10000 bytes, so the very first piece is already over the limit of
  // 5000. The limit must hold for a body that arrives bit by bit as well as for one sent in one
  // go.
  server.Serve("/bigunknown", {.body = PatternedBody(100000), .dripBytes = 10000});
  http::HttpClient client;
  for (const char* path : {"/big", "/bigunknown"}) {
    Downloaded result = Download(client, {.url = server.Url(path), .path = (folder / "b").string(), .maxBytes = 5000});
    EXPECT_EQ(result.response.error, http::TransportError::TooLarge) << path;
    EXPECT_TRUE(FolderContent().empty()) << path;
  }
}

TEST_F(HttpClientThreadTest, AFullDiskFailsTheDownloadWithNoSpace) {
  server.Serve("/f", {.body = PatternedBody(100000), .dripBytes = 16 * 1024});
  // The hook sees the number of bytes written so far and returns an errno value, or 0 to let the
  // write go on. With pieces of 16 KiB the error starts at 32768 of 100000 bytes, so there is
  // already a partial file to clean up when the disk "fills".
  http::SetDownloadWriteFaultForTests([](std::uint64_t written) { return written >= 32 * 1024 ? ENOSPC : 0; });
  http::HttpClient client;
  Downloaded result = Download(client, {.url = server.Url("/f"), .path = (folder / "f").string()});
  EXPECT_EQ(result.response.error, http::TransportError::NoSpace);
  EXPECT_TRUE(FolderContent().empty());
}

// The file is opened before the network is used, so a path that cannot be written costs no
// request. Missing parent folders are an error; the client does not create them.
TEST_F(HttpClientThreadTest, AMissingFolderFailsTheDownloadBeforeAnyRequest) {
  http::HttpClient client;
  Downloaded result = Download(client, {.url = server.Url("/f"), .path = (folder / "no" / "such" / "f").string()});
  EXPECT_EQ(result.response.error, http::TransportError::WriteFailed);
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(HttpClientThreadTest, CancellingADownloadEndsItAndRemovesThePartialFile) {
  server.Serve("/hang", {.body = PatternedBody(100000), .stallAfter = 20000});
  http::HttpClient client;
  // The Download helper would block until the end, so this test keeps the job and the promise
  // itself and can cancel in between.
  auto done = std::make_shared<std::promise<http::Response>>();
  http::Download job = client.DownloadToFile({.url = server.Url("/hang"), .path = (folder / "h").string()},
                                             {.completed = [done](const http::Response& r) { done->set_value(r); }});
  // Waits until the server has sent its 20000 bytes and gone quiet. Without this the cancel could
  // come before the transfer had started, and there would be no partial file to remove.
  ASSERT_TRUE(server.WaitForStalls(1, 10s));
  EXPECT_FALSE(job.IsFinished());
  job.Cancel();
  // Taking the future after the cancel loses nothing: the promise keeps its value even if the
  // callback has already run.
  std::future<http::Response> answer = done->get_future();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answer.get().error, http::TransportError::Cancelled);
  // This and the folder check run right after the callback, so the job must be marked finished and
  // the partial file removed before completion is reported.
  EXPECT_TRUE(job.IsFinished());
  EXPECT_TRUE(FolderContent().empty());
  job.Cancel();  // a finished transfer ignores it
}

TEST_F(HttpClientThreadTest, DestroyingAClientCancelsItsTransfersAndWaitsForTheirCallbacks) {
  server.Serve("/hang", {.body = PatternedBody(100000), .stallAfter = 1000});
  // The callbacks hold these by reference, so they are declared outside the client's block. That
  // is sound because the client's destructor does not return while a callback can still run.
  std::atomic<int> completions{0};
  std::atomic<bool> cancelled{true};
  {
    http::HttpClient client;
    for (int i = 0; i < 3; ++i) {
      client.Send({.url = server.Url("/hang")}, [&](const http::Response& r) {
        // The flag starts true and any other result clears it, so one wrong completion among the
        // three is enough to fail the test.
        if (r.error != http::TransportError::Cancelled) cancelled = false;
        ++completions;
      });
    }
    // All three transfers have to be in the middle of a body when the client goes. Leaving early
    // through this ASSERT still destroys the client before the counters.
    ASSERT_TRUE(server.WaitForStalls(3, 10s));
  }
  // The count is read straight after the block with no further waiting, so a destructor that
  // returned before the last callback would give less than 3.
  EXPECT_EQ(completions.load(), 3);
  EXPECT_TRUE(cancelled.load());
}

TEST_F(HttpClientThreadTest, ManyClientsOnManyThreadsShareTheWorker) {
  server.Serve("/n", {.body = "n"});
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      http::HttpClient client;
      for (int i = 0; i < 10; ++i) {
        // The threads count good answers in an atomic and leave the check to the test thread: 4
        // threads with 10 requests make 40.
        if (Get(client, server.Url("/n")).body == "n") ++ok;
      }
    });
  }
  // Joining comes before the count is read and before the locals used by reference in the threads
  // go out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ok.load(), 40);
}

}  // namespace

namespace {

// TLS is always verified: an unknown issuer and a host the certificate does not name both
// fail, and trusting the server's own certificate is the only way to reach it.
TEST(HttpClientTlsThreadTest, CertificatesAndHostNamesAreAlwaysVerified) {
  // The certificate names "localhost" and not the numeric address, which is what sets the last two
  // cases apart.
  test_support::LoopbackServer server(test_support::LoopbackServer::Tls{.certificateHost = "localhost"});
  server.Serve("/secure", {.contentType = "text/plain", .body = "secret"});
  auto get = [](http::HttpClient& client, const std::string& url) {
    auto done = std::make_shared<std::promise<http::Response>>();
    std::future<http::Response> answer = done->get_future();
    client.Send({.url = url}, [done](const http::Response& r) { done->set_value(r); });
    EXPECT_EQ(answer.wait_for(20s), std::future_status::ready);
    return answer.get();
  };

  // This client is given no extra certificate, so the server's issuer is unknown to it and the
  // handshake has to fail before a body can arrive.
  http::HttpClient untrusting;
  http::Response unknownIssuer = get(untrusting, server.Url("/secure"));
  EXPECT_EQ(unknownIssuer.error, http::TransportError::Tls) << unknownIssuer.errorMessage;
  EXPECT_TRUE(unknownIssuer.body.empty());

  // The server's own certificate serves as the trusted authority here. It adds trust in the issuer
  // but does not switch off the check of the host name.
  http::HttpClient trusting({.caFile = server.CertificateFile()});
  http::Response trusted = get(trusting, server.Url("/secure"));
  EXPECT_EQ(trusted.error, http::TransportError::None) << trusted.errorMessage;
  EXPECT_EQ(trusted.body, "secret");

  // The same server by an address its certificate does not name.
  http::Response wrongHost = get(trusting, "https://127.0.0.1:" + std::to_string(server.Port()) + "/secure");
  // The issuer is trusted and the port is the same, so the name alone can cause this failure. It
  // also shows that the connection opened under "localhost" is not reused for another host.
  EXPECT_EQ(wrongHost.error, http::TransportError::Tls) << wrongHost.errorMessage;
  EXPECT_EQ(server.RequestCount("/secure"), 1u) << "only the verified connection got as far as a request";
}

}  // namespace
