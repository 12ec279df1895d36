/*
 * Keeps workout records in one SQLite table and reads them back as rows, day tallies or agent
 * counts. open() checks the files, connects, reads the schema version and, for read-write access,
 * lets migrate() bring it up to date before anyone gets the object. Queries run through Statement,
 * which frees the prepared statement on every way out, while plain commands go through execute().
 * Failures come back as false, none or a negative version, with SQLite's own message in `error`
 * where SQLite reported them.
 */
#include "RepBreak/history/sqlite/HistoryDatabase.h"

#include <array>
#include <chrono>
#include <sqlite3.h>

#include "base/FileKind.h"

namespace {

// Step i takes the schema from version i to i + 1. Later versions append steps; none is ever edited.
constexpr std::array<const char*, HistoryDatabase::schemaVersion> migrations{
    "CREATE TABLE workouts ("
    " id INTEGER PRIMARY KEY,"
    " at_ms INTEGER NOT NULL,"
    " day TEXT NOT NULL,"
    " outcome TEXT NOT NULL CHECK (outcome IN ('completed', 'skipped', 'declined', 'unanswered')),"
    " exercise TEXT,"
    " category TEXT,"
    " duration_s INTEGER);"
    "CREATE INDEX workouts_day ON workouts (day);",
    // The rows before it keep no agent: which one the user waited on was not known then.
    "ALTER TABLE workouts ADD COLUMN agent TEXT;",
};

// A prepared statement that finalizes itself.
class Statement {
  public:
    // Only the first SQL statement in the text is prepared, so the migrations, which hold several,
    // go through execute(). After a failure the pointer is null, which sqlite3_finalize accepts.
    Statement(sqlite3* db, const char* sql) { result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return result == SQLITE_OK; }
    sqlite3_stmt* get() const { return statement; }
    void bindText(int index, const std::optional<std::string>& text) {
        if (text) {
            // SQLITE_TRANSIENT makes SQLite copy the text at once. insert() passes temporary
            // strings that are gone before the statement is stepped.
            sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
    }
    std::optional<std::string> text(int column) const {
        // NULL has to be told apart first: sqlite3_column_text returns a null pointer for it, and
        // a std::string cannot be built from that.
        if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    }

  private:
    sqlite3_stmt* statement = nullptr;
    int result;
};

}  // namespace

std::unique_ptr<HistoryDatabase> HistoryDatabase::open(const std::string& path, Access access,
                                                       std::string& error) {
    // SQLite would open a FIFO and wait for a writer in its first read, or read a device as a database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (auto kind = FileKind::otherThanRegular(path + suffix)) {
            // The database file itself goes unnamed here because the callers put its path before
            // the message; a side file is named, as only its suffix tells which one is meant.
            error = (*suffix ? path + suffix + " is " : std::string()) + *kind + ", not a regular file";
            return nullptr;
        }
    }
    int flags =
        access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so the rule of one thread at a
    // time is up to the callers.
    int result = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked: SQLite usually hands out a handle even when opening
    // fails, and it must be closed. The handle is null only when memory ran out.
    std::unique_ptr<HistoryDatabase> database(new HistoryDatabase(handle));
    if (result != SQLITE_OK) {
        error = handle ? database->message() : "out of memory";
        return nullptr;
    }
    // A second instance or a reader may hold the lock for a moment; waiting is off the main thread.
    sqlite3_busy_timeout(handle, 2000);
    // SQLite quietly falls back to read-only when the file is write-protected. Asking now reports
    // it at opening and not at the first insert.
    if (access == Access::readWrite && sqlite3_db_readonly(handle, "main") == 1) {
        error = "attempt to write a readonly database";
        return nullptr;
    }
    // SQLite puts off reading the file until it is needed, so a file that is no database is found
    // out here, not in the open call above.
    int found = database->version(error);
    if (found < 0) {
        return nullptr;
    }
    // Refused for reading as well, since a later schema may have changed what the queries rely on.
    if (found > schemaVersion) {
        error = "schema version " + std::to_string(found) + " is newer than " + std::to_string(schemaVersion);
        return nullptr;
    }
    if (access == Access::readOnly) {
        return database;  // its queries read what an older schema has
    }
    // When migration fails, `database` goes out of scope and closes the connection.
    return database->migrate(error) ? std::move(database) : nullptr;
}

HistoryDatabase::~HistoryDatabase() {
    // sqlite3_close refuses while prepared statements remain. Each Statement is a local of the
    // method that uses it, so none outlives its call. A null handle is accepted.
    sqlite3_close(db);
}

std::string HistoryDatabase::message() const {
    return sqlite3_errmsg(db);
}

bool HistoryDatabase::execute(const char* sql, std::string& error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = message();
        return false;
    }
    return true;
}

// A new, empty file answers 0, the version before the first migration; -1 means the version could
// not be read.
int HistoryDatabase::version(std::string& error) {
    Statement query(db, "PRAGMA user_version");
    if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) {
        error = message();
        return -1;
    }
    return sqlite3_column_int(query.get(), 0);
}

// Takes one step per turn until the version is current. A new file is at 0: the first turn creates
// the table and sets 1, the second adds the agent column and sets 2, and the third finds 2, ends
// its empty transaction and returns true.
bool HistoryDatabase::migrate(std::string& error) {
    for (;;) {
        // IMMEDIATE takes the write lock right away. With a plain BEGIN two instances could read
        // the same version and both try the same step.
        if (!execute("BEGIN IMMEDIATE", error)) {
            return false;
        }
        // Read again inside the transaction: another instance may have migrated meanwhile.
        int found = version(error);
        if (found < 0 || found >= schemaVersion) {
            execute(found < 0 ? "ROLLBACK" : "COMMIT", error);
            return found >= 0;
        }
        std::string step = std::string(migrations[static_cast<std::size_t>(found)]) +
                           "PRAGMA user_version = " + std::to_string(found + 1) + ";";
        if (!execute(step.c_str(), error)) {
            // Keeps the step's own error from being replaced by one from the rollback.
            std::string ignored;
            execute("ROLLBACK", ignored);
            return false;
        }
        if (!execute("COMMIT", error)) {
            return false;
        }
    }
}

bool HistoryDatabase::insert(const WorkoutRecord& record, std::string& error) {
    // Prepared before the transaction begins, so a failure here leaves nothing to roll back.
    Statement insert(db,
                     "INSERT INTO workouts (at_ms, day, outcome, exercise, category, duration_s, agent) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok()) {
        error = message();
        return false;
    }
    // Stored as milliseconds since the clock's epoch, finer fractions dropped; records() turns
    // them back into an Instant. Parameters count from 1, while result columns count from 0.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(record.at.time_since_epoch()).count();
    sqlite3_bind_int64(insert.get(), 1, ms);
    insert.bindText(2, record.day);
    // The name must be one of those in the table's CHECK, or the step below fails.
    insert.bindText(3, std::string(outcomeName(record.outcome)));
    insert.bindText(4, record.exercise);
    insert.bindText(5, record.category);
    if (record.durationSeconds) {
        sqlite3_bind_int64(insert.get(), 6, *record.durationSeconds);
    } else {
        sqlite3_bind_null(insert.get(), 6);
    }
    insert.bindText(7, record.agent);
    if (!execute("BEGIN IMMEDIATE", error)) {
        return false;
    }
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        // Fetched before the rollback, which would replace SQLite's last message with its own.
        error = message();
        std::string ignored;
        execute("ROLLBACK", ignored);
        return false;
    }
    return execute("COMMIT", error);
}

std::optional<std::vector<HistoryDay>> HistoryDatabase::days(std::string& error) {
    std::vector<HistoryDay> out;
    // At version 0 the table does not exist and the query below would fail; no days is the right
    // answer.
    if (version(error) == 0) {
        return out;  // a read-only look at a file that holds nothing yet
    }
    Statement query(db, "SELECT day, outcome, COUNT(*) FROM workouts GROUP BY day, outcome ORDER BY day");
    if (!query.ok()) {
        error = message();
        return std::nullopt;
    }
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        std::string day = query.text(0).value_or("");
        // ORDER BY day puts the rows of one day next to each other, so comparing with the last
        // entry is enough. Two rows of the same day, 2 completed and 1 skipped, become one
        // HistoryDay with both counts.
        if (out.empty() || out.back().day != day) {
            out.push_back(HistoryDay{day});
        }
        if (auto outcome = outcomeNamed(query.text(1).value_or(""))) {
            out.back().add(*outcome, sqlite3_column_int(query.get(), 2));
        }
    }
    // The loop also ends on an error; anything but SQLITE_DONE means rows may be missing, so the
    // partial list is dropped.
    if (step != SQLITE_DONE) {
        error = message();
        return std::nullopt;
    }
    return out;
}

// Version 1 has no agent column, so its completed workouts are counted together: five of them give
// one entry with no agent and 5. HAVING removes the row of zero that COUNT would return for an
// empty table. From version 2 on, the rows are grouped, and SQLite sorts NULL before any name.
std::optional<std::vector<HistoryDatabase::AgentCount>> HistoryDatabase::agents(std::string& error) {
    std::vector<AgentCount> out;
    int found = version(error);
    if (found < 0) {
        return std::nullopt;
    }
    if (found == 0) {
        return out;
    }
    // Before the second schema no row names its agent.
    Statement query(
        db, found < 2 ? "SELECT NULL, COUNT(*) FROM workouts WHERE outcome = 'completed' HAVING COUNT(*) > 0"
                      : "SELECT agent, COUNT(*) FROM workouts WHERE outcome = 'completed' "
                        "GROUP BY agent ORDER BY agent");
    if (!query.ok()) {
        error = message();
        return std::nullopt;
    }
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        out.push_back(AgentCount{query.text(0), sqlite3_column_int(query.get(), 1)});
    }
    if (step != SQLITE_DONE) {
        error = message();
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<WorkoutRecord>> HistoryDatabase::records(std::string& error) {
    std::vector<WorkoutRecord> out;
    Statement query(
        db, "SELECT at_ms, day, outcome, exercise, category, duration_s, agent FROM workouts ORDER BY id");
    if (!query.ok()) {
        error = message();
        return std::nullopt;
    }
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        WorkoutRecord record;
        record.at = Instant(std::chrono::milliseconds(sqlite3_column_int64(query.get(), 0)));
        record.day = query.text(1).value_or("");
        record.outcome = outcomeNamed(query.text(2).value_or("")).value_or(WorkoutOutcome::completed);
        record.exercise = query.text(3);
        record.category = query.text(4);
        // sqlite3_column_int64 returns 0 for NULL, which would turn a missing duration into one of
        // zero seconds.
        if (sqlite3_column_type(query.get(), 5) != SQLITE_NULL) {
            record.durationSeconds = sqlite3_column_int64(query.get(), 5);
        }
        record.agent = query.text(6);
        out.push_back(std::move(record));
    }
    if (step != SQLITE_DONE) {
        error = message();
        return std::nullopt;
    }
    return out;
}

// Takes the variables as getenv returns them, null included. With "data" and "/home/u" the
// relative first one is passed over, giving "/home/u/.local/share/RepBreak/history.sqlite".
std::optional<std::string> HistoryDatabase::defaultPath(const char* xdgDataHome, const char* home) {
    std::string base;
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return std::nullopt;
    }
    return base + "/RepBreak/history.sqlite";
}
