/*
 * Runs the SQLite store, the database class beneath it and the statistics command on real files in
 * temporary folders. Most store tests go through runStore, which opens a store, appends records at
 * once and gathers the answers; calling it twice on one path plays a restart. The loop is virtual
 * but the store works in its own thread, so waiting for it takes real sleeps. The failure tests
 * set up real conditions, such as another connection's lock, mode bits, a file size limit or a
 * FIFO, and compare the printed line and often the file's bytes before and after.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "RepBreak/history/sqlite/SQLiteHistoryStore.h"
#include "RepBreak/history/sqlite/StatsCommand.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

std::string contents(const std::filesystem::path& file) {
    // Binary mode keeps the bytes exactly as stored, so two results can be compared to show that a
    // database file was not touched.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

WorkoutRecord record(const std::string& day, WorkoutOutcome outcome,
                     const std::optional<std::string>& exercise = {},
                     const std::optional<std::string>& agent = {}) {
    WorkoutRecord made;
    // The same instant is used whatever day is given, since the day is stored as its own value.
    // The odd 123 milliseconds show up a store that keeps whole seconds.
    made.at = Instant(std::chrono::milliseconds(1797602709123));
    made.day = day;
    made.outcome = outcome;
    made.exercise = exercise;
    // Category and duration follow the exercise: all three are set, or none is, as for a declined
    // or unanswered prompt.
    made.category = exercise ? std::optional<std::string>("Stretch") : std::nullopt;
    made.durationSeconds = exercise ? std::optional<std::int64_t>(20) : std::nullopt;
    made.agent = agent;
    return made;
}

// One store's life: opened, given records, closed; what it loaded and printed.
struct StoreRun {
    // An empty list means a usable database without days; no value means that no load was
    // delivered, as when the store is lost.
    std::optional<std::vector<HistoryDay>> loaded;
    bool lost = false;
    Lines printed;
    // One entry per answered append: true if the record was written, false if it was refused.
    std::vector<bool> kept;
};

StoreRun runStore(const std::string& path, const std::vector<WorkoutRecord>& records) {
    VirtualMainLoop loop;
    RecordingConsole console;
    StoreRun run;
    bool answered = false;
    {
        // The inner scope ends the store's life before the results are read. The loop, the console
        // and the variables its callbacks write to are declared outside it, so they outlive the
        // store.
        SQLiteHistoryStore store({loop, console}, path);
        store.open(
            [&](std::optional<std::vector<HistoryDay>> days) {
                run.loaded = std::move(days);
                answered = true;
            },
            [&] {
                run.lost = true;
                answered = true;
            });
        // The records are handed over before the loop has delivered the load. The loaded days
        // still show the file as it was before them, which the restart test relies on.
        for (auto& r : records) {
            store.append(r, [&run](bool kept) { run.kept.push_back(kept); });
        }
        // Runs what the store's thread has posted until the load or the loss is reported. The 5000
        // rounds of at least 1 ms keep a store that does not answer from hanging the test here.
        for (int i = 0; i < 5000 && !answered; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            loop.runPosted();
        }
    }
    // The wait above ends with the first answer, so results of appends may still be queued when
    // the store closes. This last run delivers them; without it, kept could come out short.
    loop.runPosted();
    run.printed = console.take();
    return run;
}

std::string unavailable(const std::string& path, const std::string& reason) {
    return "\u26A0\uFE0F [Rep-Break] Workout history unavailable (" + path + ": " + reason +
           ") - continuing without history";
}

//! Runs the check as an ordinary user: root may write anywhere.
bool asUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups first, then the group id, and the user id last, because a
        // process that has given up root may no longer change the other two.
        bool ok = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                  ::setresuid(65534, 65534, 65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed check, not just one that returns a nonzero
    // code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SQLiteHistoryStore, KeepsRecordsAcrossRestartsInANewFolder) {
    TempDir dir;
    std::string path = (dir.path / "data/RepBreak/history.sqlite").string();
    StoreRun first = runStore(path, {record("2026-12-17", WorkoutOutcome::completed, "Neck Rolls"),
                                     record("2026-12-17", WorkoutOutcome::declined),
                                     record("2026-12-18", WorkoutOutcome::unanswered)});
    EXPECT_EQ(first.loaded, std::vector<HistoryDay>{});
    EXPECT_TRUE(first.printed.empty());
    EXPECT_EQ(first.kept, (std::vector<bool>{true, true, true}));
    // Neither data nor RepBreak existed, so the store made them. The mask keeps the nine
    // permission bits, which must be 0700: the history is readable by its owner alone.
    EXPECT_EQ(std::filesystem::status(dir.path / "data/RepBreak").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    StoreRun second = runStore(path, {record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls")});
    // The two records of the 17th are added up into one day, one completed and one declined. The
    // record appended in this same run is not in the load.
    EXPECT_EQ(second.loaded,
              (std::vector<HistoryDay>{{"2026-12-17", 1, 0, 1, 0}, {"2026-12-18", 0, 0, 0, 1}}));
    std::string error;
    auto database = HistoryDatabase::open(path, HistoryDatabase::Access::readOnly, error);
    ASSERT_NE(database, nullptr) << error;
    EXPECT_EQ(database->version(error), HistoryDatabase::schemaVersion);
    // Reads the single rows, which the daily counts cannot show. They come back in the order of
    // insertion, so front is the first run's first record and back is the second run's.
    auto records = database->records(error);
    ASSERT_TRUE(records.has_value()) << error;
    ASSERT_EQ(records->size(), 4u);
    EXPECT_EQ(records->front().at, Instant(std::chrono::milliseconds(1797602709123)));
    EXPECT_EQ(records->front().exercise, "Neck Rolls");
    EXPECT_EQ(records->front().category, "Stretch");
    EXPECT_EQ(records->front().durationSeconds, 20);
    EXPECT_EQ((*records)[1].exercise, std::nullopt);
    EXPECT_EQ(records->back().outcome, WorkoutOutcome::completed);
}

TEST(SQLiteHistoryStore, AFileItCannotUseGivesOneLineAndStaysAsItWas) {
    TempDir dir;
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> prepare;
        std::string reason;
    };
    std::vector<Case> cases{
        {"corrupt", [&](const std::string& path) { std::ofstream(path) << std::string(4096, 'x'); },
         "file is not a database"},
        {"newer",
         [&](const std::string& path) {
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             // The table makes this a genuine database file, so the version number is the sole
             // reason to refuse it.
             sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 9;", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "schema version 9 is newer than 2"},
    };
    for (const Case& c : cases) {
        std::string path = (dir.path / (c.name + ".sqlite")).string();
        c.prepare(path);
        std::string before = contents(path);
        StoreRun run = runStore(path, {record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls")});
        EXPECT_TRUE(run.lost) << c.name;
        // The failed open and the refused record together give one line, not one each.
        EXPECT_EQ(run.printed, Lines{unavailable(path, c.reason)}) << c.name;
        EXPECT_EQ(run.kept, std::vector<bool>{false}) << c.name;
        // The file may belong to a newer program or still be rescued, so refusing it must not
        // change a byte.
        EXPECT_EQ(contents(path), before) << c.name;
    }
}

TEST(SQLiteHistoryStore, ALockedFileGivesOneLine) {
    TempDir dir;
    std::string path = (dir.path / "history.sqlite").string();
    // A first run creates a valid database with its schema, so the next one can fail on the lock
    // and nothing else.
    runStore(path, {record("2026-12-18", WorkoutOutcome::declined)});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // With a rollback journal, an exclusive transaction keeps other connections from reading as
    // well as writing, so the store cannot even load.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    StoreRun run = runStore(path, {record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls")});
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_TRUE(run.lost);
    EXPECT_EQ(run.printed, Lines{unavailable(path, "database is locked")});
    // With the lock gone the file opens again. It holds the one declined record; the completed one
    // refused during the lock was not written later.
    EXPECT_EQ(runStore(path, {}).loaded, (std::vector<HistoryDay>{{"2026-12-18", 0, 0, 1, 0}}));
}

TEST(SQLiteHistoryStore, AReadOnlyFolderOrFileGivesOneLine) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "locked");
    std::string existing = (dir.path / "locked/old.sqlite").string();
    runStore(existing, {record("2026-12-18", WorkoutOutcome::declined)});
    // The bytes are taken before the modes change. The file then becomes 0444 and its folder 0555,
    // while the temporary folder gets 0755 so that the other user can reach both.
    std::string before = contents(existing);
    ::chmod(existing.c_str(), 0444);
    ::chmod((dir.path / "locked").c_str(), 0555);
    ::chmod(dir.path.c_str(), 0755);
    // RepBreak does not exist inside the read-only folder, so this path fails when the folder is
    // created, before SQLite is involved. The expected line therefore names the folder as well as
    // the file.
    std::string fresh = (dir.path / "locked/RepBreak/history.sqlite").string();
    EXPECT_TRUE(asUnprivileged([&] {
        StoreRun folder = runStore(fresh, {record("2026-12-18", WorkoutOutcome::declined)});
        StoreRun file = runStore(existing, {record("2026-12-18", WorkoutOutcome::declined)});
        Lines folderLine{unavailable(fresh, (dir.path / "locked/RepBreak").string() + ": Permission denied")};
        Lines fileLine{unavailable(existing, "attempt to write a readonly database")};
        bool ok = folder.lost && folder.printed == folderLine && file.lost && file.printed == fileLine;
        // This may run in a forked child, whose test failures would not reach the parent's report.
        // It prints the lines it got to stderr and returns a plain bool instead.
        if (!ok) {
            for (auto& line : folder.printed)
                std::fprintf(stderr, "%s\n", line.c_str());
            for (auto& line : file.printed)
                std::fprintf(stderr, "%s\n", line.c_str());
        }
        return ok;
    }));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "locked/RepBreak"));
    // The mode is put back afterwards because an ordinary user cannot delete entries from a folder
    // without write permission.
    EXPECT_EQ(contents(existing), before);
    ::chmod((dir.path / "locked").c_str(), 0755);
}

// The kernel refuses every write past the limit (EFBIG), as a full disk refuses them (ENOSPC): a real
// failure of the write, the same on each run, where SQLite says "disk I/O error". SIGXFSZ, which would end
// the process, is ignored meanwhile.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // The signal is ignored before the limit is set, and the destructor lifts the limit before
        // it restores the handler. At no point can a write past the limit end the process.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Lowers the soft limit and leaves the hard one, so that the destructor may raise it again
        // without root. The limit holds for the whole process, and so for the store's thread too.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST(SQLiteHistoryStore, AWriteTheDiskRefusesIsLoggedAsNotRecorded) {
    TempDir dir;
    std::string path = (dir.path / "history.sqlite").string();
    runStore(path, {record("2026-12-17", WorkoutOutcome::declined)});
    std::string before = contents(path);

    VirtualMainLoop loop;
    RecordingConsole console;
    {
        SQLiteHistoryStore store({loop, console}, path);
        auto history = WorkoutHistory::create({loop, console, store});
        history->open();
        // Waits until the console holds this many lines in total, counted from the start, since
        // nothing is taken in between: 1 after the load, 3 after the refused write.
        auto settle = [&](std::size_t lines) {
            for (int i = 0; i < 5000 && console.entries().size() < lines; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                loop.runPosted();
            }
        };
        // The load must be over before the limit is set, so that the failure hits the write of the
        // record and not the opening.
        settle(1);
        FileSizeLimit full(1024);  // below the file's size: the journal's first page cannot be written
        history->promptDeclined();
        // The limit has to stay until the failure has been reported. Being declared last, it is
        // lifted first at the end of the scope, before the history and the store are destroyed.
        settle(3);
    }
    loop.runPosted();
    // The store reports the cause first, then the history names the workout that was lost.
    EXPECT_EQ(console.take(), (Lines{"📊 [Rep-Break] History loaded: 0 completed today, streak 0 days",
                                     unavailable(path, "disk I/O error"),
                                     "\u26A0\uFE0F [Rep-Break] Workout not recorded: declined"}));
    EXPECT_EQ(contents(path), before);
}

// SQLite would wait for ever on a FIFO in its first read (in the store's thread, and so at quit; in
// --stats at once), and read a device as a database.
TEST(SQLiteHistoryStore, AFifoOrADeviceIsRefusedWithOneLineAndLeftAsItIs) {
    TempDir dir;
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> prepare;
        std::string reason;
        std::string left;  // the FIFO's or the link's path, which must stay one
    };
    const Case cases[] = {
        {"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "a FIFO, not a regular file",
         ""},
        {"device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "a character device, not a regular file", ""},
        {"journal", [](const std::string& path) { ::mkfifo((path + "-journal").c_str(), 0600); },
         "-journal is a FIFO, not a regular file", "-journal"},
    };
    for (const Case& c : cases) {
        std::string path = (dir.path / (c.name + ".sqlite")).string();
        c.prepare(path);
        // In the journal case the main path is free and the FIFO sits beside it, so the reason
        // names the full path: path plus "-journal is a FIFO, not a regular file".
        std::string reason = c.left.empty() ? c.reason : path + c.reason;
        StoreRun run = runStore(path, {record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls")});
        EXPECT_TRUE(run.lost) << c.name;
        EXPECT_EQ(run.printed, Lines{unavailable(path, reason)}) << c.name;
        std::string error;
        // Opens the same path without the store, in read-only mode, which must refuse it with the
        // same words and not block.
        EXPECT_EQ(HistoryDatabase::open(path, HistoryDatabase::Access::readOnly, error), nullptr) << c.name;
        EXPECT_EQ(error, reason) << c.name;
        // symlink_status looks at the link itself and does not follow it, so the device case
        // checks that the link was not replaced by a database file.
        EXPECT_NE(std::filesystem::symlink_status(path + c.left).type(), std::filesystem::file_type::regular)
            << c.name;
    }
}

TEST(StatsCommand, PrintsTheLastTwoWeeksAsATableAndAsJson) {
    TempDir dir;
    std::string path = (dir.path / "history.sqlite").string();
    // 2026-12-04 lies one day before the 14 days shown. It is missing from the table, yet it is
    // the "CPU only 1" in the agent line: those totals cover the whole history.
    runStore(path, {record("2026-12-04", WorkoutOutcome::completed, "Neck Rolls"),
                    record("2026-12-17", WorkoutOutcome::completed, "Neck Rolls", "claude"),
                    record("2026-12-17", WorkoutOutcome::skipped, "Neck Rolls", "claude"),
                    record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls", "gemini"),
                    record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls", "claude"),
                    record("2026-12-18", WorkoutOutcome::declined),
                    record("2026-12-18", WorkoutOutcome::unanswered)});
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(StatsCommand::run(path, "2026-12-18", false, out, errors), 0);
    std::string table = "Day         Completed  Skipped  Declined  Unanswered\n";
    // The twelve days from the 5th to the 16th have no records but still get a row of zeros.
    for (int day = 5; day <= 16; ++day) {
        table += "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                 "          0        0         0           0\n";
    }
    table +=
        "2026-12-17          1        1         0           0\n"
        "2026-12-18          2        0         1           1\n"
        "Today: 2 completed, streak: 2 days\n"
        "Completed by agent: CPU only 1, Claude Code 2, Gemini CLI 1\n";
    EXPECT_EQ(out.str(), table);

    std::ostringstream json;
    EXPECT_EQ(StatsCommand::run(path, "2026-12-18", true, json, errors), 0);
    std::string text = json.str();
    // rfind with position 0 can match at the very start alone, so this checks how the text begins
    // without comparing all 14 days.
    EXPECT_EQ(text.rfind(
                  "{\"today\":2,\"streak\":2,\"days\":[{\"day\":\"2026-12-05\",\"completed\":0,\"skipped\":0,"
                  "\"declined\":0,"
                  "\"unanswered\":0},",
                  0),
              0u);
    // The JSON keeps the stored agent names and uses null for records without one, where the table
    // prints "Claude Code" and "CPU only". The skipped workout does not count: claude has 2, not
    // 3.
    EXPECT_NE(
        text.find(",{\"day\":\"2026-12-18\",\"completed\":2,\"skipped\":0,\"declined\":1,\"unanswered\":1}],"
                  "\"agents\":[{\"agent\":null,\"completed\":1},{\"agent\":\"claude\",\"completed\":2},"
                  "{\"agent\":\"gemini\",\"completed\":1}]}\n"),
        std::string::npos);
    // The same stream is used again below, so it must be empty here for the later comparison of
    // its full text to hold.
    EXPECT_TRUE(errors.str().empty());

    std::ostringstream none;
    // A missing file is an empty history and not an error: the exit code is 0, and asking for
    // statistics must not create the file.
    EXPECT_EQ(StatsCommand::run((dir.path / "absent.sqlite").string(), "2026-12-18", false, none, errors), 0);
    EXPECT_NE(none.str().find("Today: 0 completed, streak: 0 days\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "absent.sqlite"));

    std::string corrupt = dir.write("corrupt.sqlite", std::string(4096, 'x')).string();
    std::ostringstream nothing;
    // An unreadable file gives exit code 1 and one line on the error stream. The normal output
    // stays empty, so a script reading it gets no half table.
    EXPECT_EQ(StatsCommand::run(corrupt, "2026-12-18", false, nothing, errors), 1);
    EXPECT_EQ(errors.str(), "repbreak: cannot read " + corrupt + ": file is not a database\n");
    EXPECT_TRUE(nothing.str().empty());
}

// A history kept before agents were recorded: --stats reads it as it is, without changing it, and the
// application's first open adds the agent to the schema, keeping every row; the old rows name no agent.
TEST(HistoryDatabase, AFirstSchemaFileIsReadAsItIsAndMigratedWithItsRows) {
    TempDir dir;
    std::string path = (dir.path / "history.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The old schema is written out by hand, without the agent column and marked as version 1,
    // because the store itself would create the current one.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE TABLE workouts (id INTEGER PRIMARY KEY, at_ms INTEGER NOT NULL, day TEXT NOT NULL,"
                  " outcome TEXT NOT NULL CHECK (outcome IN ('completed', 'skipped', 'declined', "
                  "'unanswered')), exercise TEXT, category TEXT, duration_s INTEGER);"
                  "CREATE INDEX workouts_day ON workouts (day);"
                  "INSERT INTO workouts (at_ms, day, outcome, exercise, category, duration_s) VALUES"
                  " (1797602709123, '2026-12-18', 'completed', 'Neck Rolls', 'Stretch', 20),"
                  " (1797602719123, '2026-12-18', 'declined', NULL, NULL, NULL);"
                  "PRAGMA user_version = 1;",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string before = contents(path);

    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(StatsCommand::run(path, "2026-12-18", false, out, errors), 0) << errors.str();
    EXPECT_NE(out.str().find("2026-12-18          1        0         1           0\n"
                             "Today: 1 completed, streak: 1 day\n"
                             "Completed by agent: CPU only 1\n"),
              std::string::npos)
        << out.str();
    // Read-only access must work with the old version as it stands: a migration here would change
    // these bytes.
    EXPECT_EQ(contents(path), before);

    // This is the first open for writing. It migrates the file and then stores a record with an
    // agent, which the old table had no column for.
    StoreRun run = runStore(path, {record("2026-12-18", WorkoutOutcome::completed, "Neck Rolls", "codex")});
    EXPECT_EQ(run.kept, std::vector<bool>{true});
    std::string error;
    auto database = HistoryDatabase::open(path, HistoryDatabase::Access::readWrite, error);
    ASSERT_TRUE(database) << error;
    EXPECT_EQ(database->version(error), 2);
    auto rows = database->records(error);
    ASSERT_TRUE(rows) << error;
    // The two old rows and the new one, in order. The old ones have no agent, the new one has
    // codex.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].exercise, "Neck Rolls");
    EXPECT_EQ((*rows)[0].durationSeconds, 20);
    EXPECT_EQ((*rows)[0].agent, std::nullopt);
    EXPECT_EQ((*rows)[1].outcome, WorkoutOutcome::declined);
    EXPECT_EQ((*rows)[2].agent, "codex");
    // Counts completions per agent, so the declined row is left out: one completion without an
    // agent, listed first, and one for codex.
    EXPECT_EQ(database->agents(error),
              (std::vector<HistoryDatabase::AgentCount>{{std::nullopt, 1}, {"codex", 1}}));
}

TEST(HistoryDatabase, DefaultPathFollowsXdg) {
    EXPECT_EQ(HistoryDatabase::defaultPath("/data", "/home/u"), "/data/RepBreak/history.sqlite");
    // Without a data folder, or with a relative one, the path falls back to .local/share under the
    // home folder. An absolute data folder wins over it.
    EXPECT_EQ(HistoryDatabase::defaultPath(nullptr, "/home/u"),
              "/home/u/.local/share/RepBreak/history.sqlite");
    EXPECT_EQ(HistoryDatabase::defaultPath("relative", "/home/u"),
              "/home/u/.local/share/RepBreak/history.sqlite");
    EXPECT_EQ(HistoryDatabase::defaultPath("", nullptr), std::nullopt);
}

}  // namespace

// A refused insert must leave no transaction open behind it, or every later write fails too.
TEST(HistoryDatabase, AFailedInsertLeavesLaterInsertsWorking) {
    TempDir dir;
    std::string path = (dir.path / "history.sqlite").string();
    std::string error;
    auto db = HistoryDatabase::open(path, HistoryDatabase::Access::readWrite, error);
    ASSERT_TRUE(db) << error;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // A second connection can add the trigger because it is stored in the file, where the
        // first connection finds it too. RAISE(ABORT) undoes the INSERT but leaves a surrounding
        // transaction open, which is the case this test is after.
        ASSERT_EQ(
            sqlite3_exec(raw,
                         "CREATE TRIGGER refuse BEFORE INSERT ON workouts WHEN NEW.exercise = 'Refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }
    EXPECT_FALSE(db->insert(record("2026-12-19", WorkoutOutcome::completed, "Refused"), error));
    // The error is the trigger's own text, which shows that the insert failed for the intended
    // reason.
    EXPECT_EQ(error, "refused");
    ASSERT_TRUE(db->insert(record("2026-12-19", WorkoutOutcome::completed, "Squats"), error)) << error;
    auto records = db->records(error);
    ASSERT_TRUE(records) << error;
    // One row: the refused insert left nothing behind, and the next one on the same connection was
    // really stored.
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().exercise, "Squats");
}
