// Messages over a server of NATS: what is sent comes out, and what cannot come out is told.
#include "nats/Server.h"
#include "support/LogCapture.h"
#include "support/Messages.h"

#include <kwxml/nats/Consumer.h>
#include <kwxml/nats/DeadLetters.h>
#include <kwxml/nats/NatsInternal.h>
#include <kwxml/nats/Publisher.h>
#include <kwxml/nats/StoredMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace {

using namespace kwxml;
using namespace kwxml::test;
using std::chrono::milliseconds;

constexpr auto patience = std::chrono::seconds(60);
constexpr auto moment = milliseconds(200);

class Nats : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!Server::isInstalled()) {
      GTEST_SKIP() << "nats-server is not installed: scripts/install-deps installs it";
    }
    begin({});
  }
  void begin(const std::string& configuration)
  {
    connection.reset();
    server = std::make_unique<Server>(configuration);
    connection = std::make_unique<nats::Connection>(server->settings());
    connection->makeStream({.name = "S"});
  }
  nats::Publisher publisher(nats::PublisherOptions options = {})
  {
    options.stream = "S";
    return nats::Publisher(*connection, options);
  }
  nats::Consumer consumer(nats::ConsumerOptions options = {})
  {
    options.stream = "S";
    options.durable = options.durable.empty() ? "D" : options.durable;
    return nats::Consumer(*connection, options);
  }
  /// All messages that a consumer gets until none is left.
  static std::vector<nats::Delivery> all(nats::Consumer& consumer, std::size_t count)
  {
    std::vector<nats::Delivery> got;
    while (got.size() < count) {
      for (nats::Delivery& delivery : consumer.fetch(1000, patience)) {
        got.push_back(std::move(delivery));
      }
    }
    return got;
  }
  static YMMessageBase status(int number)
  {
    YMMessageBase message = make("Demo_Status");
    setInt(message, "errorCode", number);
    return message;
  }

  std::unique_ptr<Server> server;
  std::unique_ptr<nats::Connection> connection;
  LogCapture log;
};

template <class Call>
std::string errorOf(Call call)
{
  try {
    call();
  } catch (const nats::Error& error) {
    return error.what();
  }
  return "no error";
}

TEST_F(Nats, WhatIsSentComesOut)
{
  YMMessageBase full = make("Shop_Ledger");
  fillAll(full, 1);
  for (const nats::Form form : {nats::Form::Binary, nats::Form::Xml, nats::Form::Json}) {
    auto sender = publisher({.form = form});
    ASSERT_EQ(sender.publish(full), nats::Outcome::Taken);
    ASSERT_EQ(sender.publish(status(7)), nats::Outcome::Taken);
    ASSERT_TRUE(sender.flush(patience));
    EXPECT_EQ(sender.counts().stored, 2U);
    EXPECT_EQ(sender.settledUpTo(), 2U);
  }
  auto receiver = consumer();
  const auto got = all(receiver, 6);
  ASSERT_EQ(receiver.counts().dead, 0U) << toText(log);
  ASSERT_EQ(got.size(), 6U);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].sequence, i + 1);
    EXPECT_EQ(got[i].subject(), i % 2 == 0 ? "kwxml.Shop.Ledger" : "kwxml.Demo.Status");
    EXPECT_EQ(got[i].header(nats::classHeader), i % 2 == 0 ? "Ledger" : "Status");
    EXPECT_EQ(got[i].header(nats::tagHeader), std::to_string(got[i].message->getTagID()));
    EXPECT_EQ(got[i].header(nats::formHeader), i < 2 ? "" : i < 4 ? "xml" : "json");
    EXPECT_TRUE(*got[i].message == (i % 2 == 0 ? full : status(7))) << i;
  }
  EXPECT_TRUE(receiver.acknowledge(got));
  EXPECT_EQ(receiver.acknowledgedUpTo(), 6U);
  // Handed over one by one; who takes them may fail.
  auto single = consumer({.durable = "T", .ackWait = std::chrono::seconds(1)});
  std::set<std::uint64_t> places;
  bool hasFailed = false;
  const auto take = [&](nats::Delivery&& delivery) {
    places.insert(delivery.sequence);
    if (places.size() == 2 && !std::exchange(hasFailed, true)) {
      throw std::runtime_error("not this one");
    }
  };
  EXPECT_THROW(single.fetch(6, patience, take), std::runtime_error);
  while (places.size() < 6) {
    single.fetch(6, patience, take);
  }
  EXPECT_EQ(places, (std::set<std::uint64_t>{1, 2, 3, 4, 5, 6}));
  // Another one of the same name has nothing left to do; one for a class gets that alone.
  EXPECT_TRUE(consumer().fetch(10, moment).empty());
  auto ofClass = consumer({.durable = "C", .system = "Demo", .cls = "Status"});
  EXPECT_EQ(all(ofClass, 3).size(), 3U);
  EXPECT_EQ(errorOf([&] { consumer({.durable = "C"}); }),
            "cannot receive from stream S as C: the consumer of that name receives kwxml.Demo.Status, not "
            "kwxml.*.*");
}

TEST_F(Nats, TheSameIdentifierIsStoredOnce)
{
  auto sender = publisher();
  for (const char* id : {"a.1", "a.2", "a.1", ""}) {
    ASSERT_EQ(sender.publish(status(1), id), nats::Outcome::Taken);
  }
  ASSERT_TRUE(sender.flush(patience));
  EXPECT_EQ(sender.counts().stored, 4U);
  EXPECT_EQ(sender.counts().duplicates, 1U);
}

TEST_F(Nats, WhatCannotBeUsedGoesToTheDeadLetters)
{
  struct Case
  {
    const char* why;
    std::function<void(nats::Packed&)> spoil;
  };
  const Case cases[] = {
      {"the bytes end within", [](nats::Packed& packed) { packed.body.resize(packed.body.size() - 1); }},
      {"", [](nats::Packed& packed) { packed.body.clear(); }},
      {"",  // as the servers' own words have it
       [](nats::Packed& packed) {
         packed.body.clear();
         packed.headers.emplace_back("Status", "404");
       }},
      {"unknown class", [](nats::Packed& packed) { packed.body[7] = '\x6F'; }},
      {"does not name the class of its body",
       [](nats::Packed& packed) { packed.subject = "kwxml.Shop.Order"; }},
      {"the form of its body is unknown: yaml",
       [](nats::Packed& packed) {
         packed.body = "Demo_Status: {}";
         packed.headers.emplace_back(nats::formHeader, "yaml");
       }},
      {"",
       [](nats::Packed& packed) {
         packed.body = "<Demo_Status><errorCode>";
         packed.headers.emplace_back(nats::formHeader, "xml");
       }},
      // The code of the first field's type, another one.
      {"coded", [](nats::Packed& packed) { packed.body[8] = static_cast<char>((packed.body[8] & ~7) | 1); }},
  };
  {
    auto sender = publisher();
    for (const Case& one : cases) {
      nats::Packed packed = nats::pack(status(3), "kwxml", nats::Form::Binary);
      one.spoil(packed);
      ASSERT_EQ(sender.publish(packed, {}), nats::Outcome::Taken);
    }
    ASSERT_EQ(sender.publish(status(4)), nats::Outcome::Taken);
    ASSERT_TRUE(sender.flush(patience));
    EXPECT_EQ(sender.firstFailure(), "");
  }
  auto receiver = consumer();
  const auto good = all(receiver, 1);
  ASSERT_EQ(good.size(), 1U);
  EXPECT_TRUE(*good[0].message == status(4));
  EXPECT_EQ(receiver.counts().dead, std::size(cases));
  EXPECT_TRUE(receiver.acknowledge(good));
  EXPECT_EQ(receiver.acknowledgedUpTo(), std::size(cases) + 1);  // none of them comes again
  const auto letters = nats::deadLetters(*connection, "S", "kwxml");
  ASSERT_EQ(letters.size(), std::size(cases));
  for (std::size_t i = 0; i < letters.size(); ++i) {
    EXPECT_NE(letters[i].why.find(cases[i].why), std::string::npos) << i << ": " << letters[i].why;
    EXPECT_NE(letters[i].why, "") << i;
    EXPECT_EQ(letters[i].sequence, i + 1);
  }
  EXPECT_EQ(nats::deadLetters(*connection, "S", "kwxml", letters[2].place, 1)[0].why, letters[2].why);
}

// What a reader does with messages of a catalogue that differs from its own.
TEST_F(Nats, ReadersMayHaveAnOlderCatalogue)
{
  const TempDirectory folder;
  const auto catalogue = [&](const std::string& fields) {
    std::string problems;
    auto made = Registry::fromSchemas(
        {folder.write(
            "Zoo.xml",
            "<?xml version=\"1.0\"?><catalogue><system name=\"Zoo\" index=\"9\"><message name=\"Cage\" "
            "id=\"1\">" +
                fields + "</message></system></catalogue>")},
        problems);
    EXPECT_NE(made, nullptr) << problems;
    return made;
  };
  const std::string number = R"(<field name="number" type="int"/>)";
  const Registry::Owner old = catalogue(number);
  struct Case
  {
    std::string fields;
    const char* why;  ///< empty: it is delivered
  };
  const Case cases[] = {{number + R"(<field name="keeper" type="string"/>)", ""},
                        {R"(<field name="number" type="double"/>)", "number"},
                        {R"(<field name="number" type="uint"/>)", "may have another wire type"}};
  std::size_t good = 0;
  for (const Case& one : cases) {
    const Registry::Owner next = catalogue(one.fields);
    const UsingCatalogue use(*next);
    YMMessageBase message = make("Zoo_Cage");
    for (const FieldDef& def : *message.getClass()) {
      fill(message, def, 1);
    }
    auto sender = publisher();
    ASSERT_EQ(sender.publish(message), nats::Outcome::Taken);
    ASSERT_TRUE(sender.flush(patience));
    good += *one.why == '\0' ? 1 : 0;
  }
  auto receiver = consumer({.catalogue = old.get()});
  const auto got = all(receiver, good);
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(getInt(*got[0].message, "number"), 1001);
  EXPECT_TRUE(got[0].problems.has(ProblemKind::FieldUnknown));
  EXPECT_TRUE(receiver.acknowledge(got));
  EXPECT_EQ(receiver.acknowledgedUpTo(), std::size(cases));
  const auto letters = nats::deadLetters(*connection, "S", "kwxml");
  ASSERT_EQ(letters.size(), 2U);
  EXPECT_NE(letters[0].why.find(cases[1].why), std::string::npos) << letters[0].why;
  EXPECT_NE(letters[1].why.find(cases[2].why), std::string::npos) << letters[1].why;
}

TEST_F(Nats, AFullWindowRefusesOrWaits)
{
  auto refusing = publisher({.window = 3, .waits = false, .ackWait = milliseconds(50)});
  auto hasty = publisher({.ackWait = milliseconds(50), .giveUpAfter = moment});
  server->pause();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(refusing.publish(status(i)), nats::Outcome::Taken);
  }
  EXPECT_EQ(refusing.publish(status(3)), nats::Outcome::Full);
  EXPECT_FALSE(refusing.flush(moment));
  EXPECT_EQ(refusing.settledUpTo(), 0U);
  ASSERT_EQ(hasty.publish(status(0)), nats::Outcome::Taken);
  ASSERT_TRUE(hasty.flush(patience));
  EXPECT_EQ(hasty.counts().failed, 1U);
  EXPECT_NE(hasty.firstFailure().find("Timeout"), std::string::npos) << hasty.firstFailure();
  while (refusing.counts().repeats <= 3) {  // while the server is silent
    std::this_thread::sleep_for(milliseconds(10));
  }
  server->goOn();
  ASSERT_TRUE(refusing.flush(patience));
  EXPECT_EQ(refusing.counts().stored, 3U);
  EXPECT_GT(refusing.counts().duplicates, 0U);

  auto waiting = publisher({.window = 3});
  std::uint64_t number = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(waiting.publish(status(i), {}, &number), nats::Outcome::Taken);
    EXPECT_GE(waiting.counts().stored + 3, number);
  }
  ASSERT_TRUE(waiting.flush(patience));
  EXPECT_EQ(waiting.counts().stored, 50U);

  auto lost = publisher({.prefix = "elsewhere"});
  ASSERT_EQ(lost.publish(status(0)), nats::Outcome::Taken);
  ASSERT_TRUE(lost.flush(std::chrono::seconds(5)));  // and not only when it gives up
  EXPECT_EQ(lost.firstFailure(), "elsewhere.Demo.Status: no stream takes the subject");
}

TEST_F(Nats, AServerMayGoAwayAndComeBack)
{
  std::set<std::uint64_t> stored;
  nats::PublisherOptions options{.stream = "S", .ackWait = milliseconds(500)};
  nats::Publisher sender(*connection, options, [&](const nats::Settled& settled) {
    EXPECT_EQ(settled.why, "");
    EXPECT_TRUE(stored.insert(settled.number).second);
    EXPECT_LT(sender.settledUpTo(), settled.number);  // before it is told
  });
  auto receiver = consumer();
  constexpr int count = 300;
  for (int i = 0; i < count; ++i) {
    if (i == count / 3) {
      server->kill();
    }
    ASSERT_EQ(sender.publish(status(i)), nats::Outcome::Taken);
  }
  EXPECT_FALSE(sender.flush(moment));
  while (connection->isConnected()) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(receiver.fetch(10, std::chrono::seconds(5)).empty());  // while there is no server
  server->start();
  ASSERT_TRUE(sender.flush(patience));
  EXPECT_EQ(sender.counts().stored, static_cast<std::uint64_t>(count));
  EXPECT_EQ(stored.size(), static_cast<std::size_t>(count));
  EXPECT_GT(sender.counts().repeats, 0U);
  const auto got = all(receiver, count);
  std::set<int> numbers;
  for (const nats::Delivery& delivery : got) {
    numbers.insert(static_cast<int>(getInt(*delivery.message, "errorCode")));
  }
  EXPECT_EQ(got.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(count));
  EXPECT_TRUE(receiver.acknowledge(got));
}

// More than the buffers of its socket have room for.
TEST_F(Nats, AServerMayStopReading)
{
  nats::ConnectionSettings settings = server->settings();
  settings.timeout = milliseconds(300);
  const auto patient = std::make_unique<nats::Connection>(settings);
  nats::Publisher sender(*patient, {.stream = "S"});
  auto hasty = std::make_unique<nats::Publisher>(
      *patient, nats::PublisherOptions{.stream = "S", .giveUpAfter = moment});
  nats::Packed large = nats::pack(status(1), "kwxml", nats::Form::Binary);
  large.body.resize(900000);
  server->pause();
  constexpr std::uint64_t count = 20;
  for (std::uint64_t i = 0; i < count; ++i) {
    ASSERT_EQ(hasty->publish(large, {}), nats::Outcome::Taken);
    ASSERT_EQ(sender.publish(large, {}), nats::Outcome::Taken);
  }
  EXPECT_TRUE(hasty->flush(patience));
  EXPECT_EQ(hasty->counts().failed, count);
  hasty.reset();
  while (patient->isConnected()) {  // it is left, for it answers no ping
    std::this_thread::sleep_for(milliseconds(10));
  }
  server->goOn();
  ASSERT_TRUE(sender.flush(patience));
  EXPECT_EQ(sender.counts().stored, count);
}

TEST_F(Nats, AMessageIsHandedOverWhenItComes)
{
  auto receiver = consumer({.ackWait = std::chrono::seconds(1)});
  auto sender = publisher();
  std::atomic<bool> isThere{false};
  std::thread later([&] {
    std::this_thread::sleep_for(moment);  // while there is none
    ASSERT_EQ(sender.publish(status(1)), nats::Outcome::Taken);
    for (int i = 0; i < 1000 && !isThere; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_TRUE(isThere);
    for (int i = 2; i < 5; ++i) {
      ASSERT_EQ(sender.publish(status(i)), nats::Outcome::Taken);
    }
  });
  const auto first = receiver.fetch(10, patience);
  isThere = true;
  EXPECT_EQ(first.size(), 1U);
  EXPECT_TRUE(receiver.acknowledge(first));
  later.join();
  ASSERT_TRUE(sender.flush(patience));
  // What is done is done, whatever becomes of the message behind it.
  std::vector<std::uint64_t> handled;
  const auto handle = [&](const nats::Delivery& delivery) {
    handled.push_back(delivery.sequence);
    if (handled.size() == 3) {
      std::optional<nats::Consumer::Left> left = receiver.left();
      for (int i = 0; i < 500 && left.has_value() && left->unacknowledged != 1; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
        left = receiver.left();
      }
      ASSERT_TRUE(left.has_value());
      EXPECT_EQ(left->unacknowledged, 1U);
    }
  };
  EXPECT_EQ(receiver.process(10, patience, handle), 3U);
  EXPECT_EQ(handled, (std::vector<std::uint64_t>{2, 3, 4}));
  EXPECT_EQ(receiver.counts().acknowledged, 4U);
}

TEST_F(Nats, CredentialsAreRefusedWithAWord)
{
  const Server closed("authorization { user: anna, password: secret }\n");
  nats::ConnectionSettings settings = closed.settings();
  settings.user = "anna";
  settings.password = "guess";
  const std::string why = errorOf([&] { const nats::Connection refused(settings); });
  EXPECT_NE(why.find("Authorization Violation"), std::string::npos) << why;
  EXPECT_EQ(why.find("guess"), std::string::npos) << why;
  settings.password = "secret";
  EXPECT_TRUE(nats::Connection(settings).isConnected());
  settings.servers = {"nats://anna:guess@127.0.0.1:1"};
  EXPECT_EQ(errorOf([&] { const nats::Connection none(settings); }).find("cannot connect to 127.0.0.1:1: "),
            0U);
}

TEST_F(Nats, TheConnectionMayBeEncrypted)
{
  const TempDirectory folder;
  const auto certificate = [&](const std::string& name) {
    return std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "
                        "/CN=test -addext "
                        "subjectAltName=IP:127.0.0.1,DNS:nats.test -keyout " +
                        (folder / (name + ".key")) + " -out " + (folder / (name + ".pem")) + " 2>/dev/null")
                           .c_str());
  };
  if (certificate("server") != 0 || certificate("other") != 0) {
    GTEST_SKIP() << "openssl makes no certificates here";
  }
  const Server encrypted("tls { cert_file: \"" + (folder / "server.pem") + "\", key_file: \"" +
                         (folder / "server.key") + "\" }\n");
  nats::ConnectionSettings settings = encrypted.settings();
  settings.tls = true;
  settings.hostName = "nats.test";
  settings.caFile = folder / "server.pem";
  EXPECT_TRUE(nats::Connection(settings).isConnected());
  const std::string refusal = "cannot connect to " + settings.servers[0].substr(7) + ": SSL Error";
  settings.hostName = "elsewhere.test";
  EXPECT_EQ(errorOf([&] { const nats::Connection refused(settings); }).substr(0, refusal.size()), refusal);
  settings.hostName = "nats.test";
  settings.caFile = folder / "other.pem";
  EXPECT_EQ(errorOf([&] { const nats::Connection refused(settings); }).substr(0, refusal.size()), refusal);
}

TEST_F(Nats, ALargeMessageIsRefusedBeforeItIsSent)
{
  begin("max_payload: 4096\n");
  auto sender = publisher();
  YMMessageBase message = make("Demo_Status");
  setText(message, "errorMessage", std::string(5000, 'x'));
  const std::string why = errorOf([&] { static_cast<void>(sender.publish(message)); });
  EXPECT_NE(why.find("bytes with its headers, and the server takes 4096"), std::string::npos) << why;
  // Just as large as may be.
  std::size_t room = 4096 - nats::pack(make("Demo_Status"), "kwxml", nats::Form::Binary).size("id") - 8;
  setText(message, "errorMessage", std::string(room, 'x'));
  nats::Packed packed = nats::pack(message, "kwxml", nats::Form::Binary);
  packed.body.resize(packed.body.size() + 4096 - packed.size("id") -
                     std::string("Nats-Expected-Stream: S\r\n").size());
  ASSERT_EQ(sender.publish(packed, "id"), nats::Outcome::Taken);
  ASSERT_TRUE(sender.flush(patience));
  EXPECT_EQ(sender.counts().stored, 1U);
  EXPECT_EQ(sender.counts().taken, 1U);
}

TEST_F(Nats, WhatAHandlerRefusesComesAgainAndDiesInTheEnd)
{
  auto sender = publisher();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sender.publish(status(i)), nats::Outcome::Taken);
  }
  ASSERT_TRUE(sender.flush(patience));
  auto receiver = consumer({.ackWait = std::chrono::seconds(1), .maxDeliveries = 2});
  int good = 0;
  int refused = 0;
  while (receiver.counts().dead == 0) {
    receiver.process(10, moment, [&](const nats::Delivery& delivery) {
      if (getInt(*delivery.message, "errorCode") == 1) {
        ++refused;
        throw std::runtime_error("not this one");
      }
      ++good;
    });
  }
  EXPECT_EQ(good, 2);
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(receiver.counts().acknowledged, 2U);
  EXPECT_TRUE(log.has("Consumer", "message 2 of stream S will be delivered again: not this one"));
  EXPECT_EQ(nats::deadLetters(*connection, "S", "kwxml")[0].why,
            "it was delivered 2 times and never acknowledged");
  EXPECT_EQ(receiver.left()->unacknowledged, 0U);
}

TEST_F(Nats, OfTwoReceiversOneHasStoredAMessage)
{
  auto receiver = consumer();
  const auto seen = [](const nats::StoredMessages& record, std::initializer_list<int> places) {
    std::string text;
    for (const int place : places) {
      text += record.isStored(static_cast<std::uint64_t>(place)) ? '+' : '-';
    }
    return text;
  };
  auto sender = publisher();
  for (int i = 0; i < 11; ++i) {  // entries name what lies before them
    ASSERT_EQ(sender.publish(status(i)), nats::Outcome::Taken);
  }
  ASSERT_TRUE(sender.flush(patience));
  const std::uint64_t first[] = {1, 2, 3, 7};
  const std::uint64_t both[] = {3, 4};
  const std::uint64_t second[] = {4, 5, 6};
  nats::StoredMessages anna(*connection, receiver, "anna");
  nats::StoredMessages bert(*connection, receiver, "bert");
  EXPECT_EQ(anna.mark(), 0U);
  EXPECT_TRUE(anna.record(first, 100));
  EXPECT_FALSE(bert.record(both, 40));  // 3 is anna's
  EXPECT_EQ(seen(bert, {1, 2, 3, 4, 5, 6, 7, 8}), "+++---+-");
  EXPECT_TRUE(bert.record(second, 50));
  EXPECT_EQ(seen(anna, {3, 4, 7}), "+-+");  // not known yet, and refused
  EXPECT_FALSE(anna.record(second, 110));
  EXPECT_EQ(seen(anna, {3, 4, 5, 6, 7, 8}), "+++++-");
  // After a crash.
  const nats::StoredMessages again(*connection, receiver, "anna");
  EXPECT_EQ(again.mark(), 100U);
  EXPECT_EQ(seen(again, {1, 2, 3, 4, 5, 6, 7, 8}), "+++++++-");
  EXPECT_EQ(nats::StoredMessages(*connection, receiver, "bert").mark(), 50U);
  // The stream has lost what stood behind the last entry that anna knows.
  const std::uint64_t lost[] = {8};
  const std::uint64_t third[] = {11};
  const std::uint64_t fourth[] = {9, 10};
  EXPECT_TRUE(bert.record(lost, 60));
  EXPECT_TRUE(bert.record(fourth, 70));
  jsStreamInfo* info = nullptr;
  jsCtx* const context = connection->state().context.get();
  ASSERT_EQ(js_GetStreamInfo(&info, context, "S", nullptr, nullptr), NATS_OK);
  const nats::StreamInfoOwner owner(info);
  ASSERT_EQ(js_DeleteMsg(context, "S", info->State.LastSeq - 1, nullptr, nullptr), NATS_OK);
  EXPECT_FALSE(anna.record(fourth, 120));
  EXPECT_EQ(seen(anna, {8, 9, 10}), "-++");
  // It has lost all, and bert has begun anew.
  jsOptions purge;
  ASSERT_EQ(jsOptions_Init(&purge), NATS_OK);
  purge.Stream.Purge.Subject = "kwxml.stored.D.log";
  ASSERT_EQ(js_PurgeStream(context, "S", &purge, nullptr), NATS_OK);
  EXPECT_TRUE(bert.record(third, 80));
  EXPECT_FALSE(anna.record(third, 130));
  EXPECT_EQ(seen(anna, {3, 11}), "++");
  EXPECT_EQ(anna.mark(), 100U);
}

TEST_F(Nats, WhatMakesNoSenseIsRefused)
{
  YMMessageBase none;
  const struct
  {
    const char* why;
    std::function<void()> call;
  } cases[] = {
      {"no server is named", [] { const nats::Connection none({.servers = {}}); }},
      {"cannot begin a subject", [&] { publisher({.prefix = "a..b"}); }},
      {"cannot begin a subject", [&] { publisher({.prefix = "a.*"}); }},
      {"window of at least one", [&] { publisher({.window = 0}); }},
      {"cannot send to stream T: ", [&] { nats::Publisher(*connection, {.stream = "T"}); }},
      {"from stream T as D: ", [&] { nats::Consumer(*connection, {.stream = "T", .durable = "D"}); }},
      {"name of a durable", [&] { consumer({.durable = "a b"}); }},
      {"no negative number of deliveries", [&] { consumer({.maxDeliveries = -1}); }},
      {"not a valid subset", [&] { consumer({.durable = "E", .prefix = "q"}); }},
      {"does not take the subjects q.>", [&] { connection->makeStream({.name = "S", .prefix = "q"}); }},
      {"name of a stream", [&] { connection->makeStream({.name = "a.b"}); }},
      {"has no class", [&] { static_cast<void>(publisher().publish(none)); }},
      {"has blanks", [&] { static_cast<void>(publisher().publish(status(1), "a\r\nb")); }},
      {"name of a receiver",
       [&] {
         auto one = consumer();
         nats::StoredMessages(*connection, one, "a\n");
       }},
      {"cannot read the dead letters in stream T: ", [&] { nats::deadLetters(*connection, "T", "kwxml"); }},
  };
  for (const auto& one : cases) {
    const std::string why = errorOf(one.call);
    EXPECT_NE(why.find(one.why), std::string::npos) << one.why << ": " << why;
  }
}

}  // namespace
