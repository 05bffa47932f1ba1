/*
 * Wraps the SQLite C API in owning C++ types and turns its failure codes into exceptions. A
 * Connection opens the database, takes the key if there is one, and prepares Statements; a
 * Statement binds parameters, steps, and copies columns into Values, which Rows carry out so that
 * results outlive the statement. With thread checks built in, a connection opened with noMutex
 * records its opening thread and shares that record with its statements, so a checked call from
 * another thread ends the process.
 */
#include "core/database/sqlite.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

#ifndef VALTORA_THREAD_CHECKS
// Off unless the build defines it; the checkThread bodies are then empty and Connection::open
// records no owner.
#define VALTORA_THREAD_CHECKS 0
#endif

namespace valtora::sqlite {

namespace detail {

// Held through a shared pointer by the connection and its statements, so a statement that outlives
// its Connection object can still be checked.
struct ThreadOwner {
    std::thread::id thread;
    std::string threadName;
    // What the connection was opened on, to name it in the failure.
    std::string path;
};

} // namespace detail

namespace {

// Empty when the platform is not Linux or the lookup fails; describeThread then prints the id
// alone.
std::string currentThreadName()
{
#if defined(__linux__)
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) return name;
#endif
    return {};
}

std::string describeThread(std::thread::id id, const std::string& name)
{
    std::ostringstream text;
    text << id;
    if (!name.empty()) text << " (\"" << name << "\")";
    return text.str();
}

// A connection without SQLite's mutex used by two threads corrupts its state in ways that show up
// much later, if at all; there is nothing to recover here, so the process ends at the call.
[[noreturn]] void failForeignThread(const detail::ThreadOwner& owner, const char* call) noexcept
{
    const std::string caller = describeThread(std::this_thread::get_id(), currentThreadName());
    const std::string ownerThread = describeThread(owner.thread, owner.threadName);
    std::fprintf(stderr,
                 "FATAL: %s called from thread %s on the SQLite connection to %s, which was opened without "
                 "SQLite's mutex and belongs to thread %s.\n",
                 call, caller.c_str(), owner.path.c_str(), ownerThread.c_str());
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// A null owner means there is nothing to check: the connection was opened without noMutex, or the
// checks are not built in.
[[maybe_unused]] inline void checkOwner(const detail::ThreadOwner* owner, const char* call) noexcept
{
    if (owner && owner->thread != std::this_thread::get_id()) [[unlikely]]
        failForeignThread(*owner, call);
}

// Call it directly after the failure, because the extended code and the message are those of the
// connection's latest call. Masking with 0xff keeps the primary code: SQLITE_BUSY_SNAPSHOT, 517,
// becomes 5, SQLITE_BUSY.
[[noreturn]] void throwFor(sqlite3* db, int rc)
{
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw Error(rc & 0xff, extended, message ? message : sqlite3_errstr(rc));
}

} // namespace

Error::Error(int code, int extendedCode, const std::string& message)
    : std::runtime_error(message), code_(code), extendedCode_(extendedCode)
{
}

// ---- Value ---------------------------------------------------------------------------------

std::int64_t Value::integer() const
{
    // The plain accessors never convert: a value of another type throws, even a text "5". The
    // to... methods below are the converting ones.
    if (auto p = std::get_if<std::int64_t>(&data_)) return *p;
    throw std::logic_error("SQLite value is not an integer.");
}

double Value::real() const
{
    if (auto p = std::get_if<double>(&data_)) return *p;
    throw std::logic_error("SQLite value is not a real.");
}

const std::string& Value::text() const
{
    if (auto p = std::get_if<std::string>(&data_)) return *p;
    throw std::logic_error("SQLite value is not text.");
}

const Blob& Value::blob() const
{
    if (auto p = std::get_if<Blob>(&data_)) return *p;
    throw std::logic_error("SQLite value is not a blob.");
}

// Converts where a number can be had and answers nullopt otherwise, for null and blobs too. A real
// loses its fraction toward zero, so -2.7 gives -2.
std::optional<std::int64_t> Value::toInt64() const
{
    switch (type()) {
    case Type::integer:
        return integer();
    case Type::real: {
        const double d = real();
        // The bounds lie just inside the 64-bit range of about 9.223e18, because casting a double
        // outside that range is undefined. NaN fails the comparisons and gives nullopt.
        if (d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    case Type::text: {
        const auto& s = text();
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be the number: "42" gives 42, while "42 ", "+42", "4.2", an empty
        // text and a number too large for 64 bits give nullopt.
        if (ec == std::errc() && end == s.data() + s.size()) return v;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::toDouble() const
{
    switch (type()) {
    case Type::integer:
        // Integers beyond 2^53 may be rounded, as a double cannot hold each of them exactly.
        return static_cast<double>(integer());
    case Type::real:
        return real();
    case Type::text: {
        const auto& s = text();
        double v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && end == s.data() + s.size()) return v;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> Value::toText() const
{
    switch (type()) {
    case Type::integer:
        return std::to_string(integer());
    case Type::real: {
        char buf[64];
        // Without a format, to_chars writes the shortest text that reads back as the same double,
        // so 0.1 gives "0.1", and 64 characters are ample for it.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, real());
        return std::string(buf, ec == std::errc() ? end : buf);
    }
    case Type::text:
        return text();
    // The bytes are taken as they stand, with no check that they are valid UTF-8.
    case Type::blob: {
        const auto& b = blob().bytes;
        return std::string(b.begin(), b.end());
    }
    default:
        return std::nullopt;
    }
}

// ---- Row -----------------------------------------------------------------------------------

Row::Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
    : names_(std::move(names)), values_(std::move(values))
{
}

// Names are compared byte for byte, so case counts, and when two result columns share a name the
// first one is answered.
const Value& Row::operator[](std::string_view name) const
{
    for (std::size_t i = 0; i < names_->size(); ++i) {
        if ((*names_)[i] == name) return values_[i];
    }
    throw std::out_of_range("No column named " + std::string(name) + " in the result.");
}

bool Row::has(std::string_view name) const noexcept
{
    for (const auto& n : *names_) {
        if (n == name) return true;
    }
    return false;
}

bool ownerThreadChecked() noexcept { return VALTORA_THREAD_CHECKS != 0; }

// ---- Statement -----------------------------------------------------------------------------

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<const detail::ThreadOwner> owner)
    : db_(db), stmt_(stmt), owner_(std::move(owner))
{
    // The names are read once and shared with the rows made by row(), which therefore need neither
    // a copy of their own nor a living statement.
    auto names = std::make_shared<std::vector<std::string>>();
    const int count = sqlite3_column_count(stmt_);
    names->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* n = sqlite3_column_name(stmt_, i);
        names->emplace_back(n ? n : "");
    }
    names_ = std::move(names);
}

// Leaves the source without a handle, so its destructor finalizes null, which SQLite accepts as a
// no-op.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      names_(std::move(other.names_)), owner_(std::move(other.owner_))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test, a self-assignment would finalize the very statement it is meant to keep.
    if (this != &other) {
        if (stmt_) checkThread("Statement::operator=");
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        names_ = std::move(other.names_);
        owner_ = std::move(other.owner_);
    }
    return *this;
}

Statement::~Statement()
{
    // A moved-from statement holds no handle and may end on another thread; one that still has its
    // handle must end on the owner's.
    if (stmt_) checkThread("Statement::~Statement");
    sqlite3_finalize(stmt_);
}

void Statement::checkThread([[maybe_unused]] const char* call) const noexcept
{
#if VALTORA_THREAD_CHECKS
    checkOwner(owner_.get(), call);
#endif
}

sqlite3_stmt* Statement::handle() const noexcept
{
    if (stmt_) checkThread("Statement::handle");
    return stmt_;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK) throwFor(db_, rc);
}

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy text and blob bytes during the call,
// so the value need not live until step(). Lengths are passed explicitly, so a zero byte inside a
// text does not end it.
void Statement::bind(int index, const Value& value)
{
    checkThread("Statement::bind");
    int rc = SQLITE_OK;
    switch (value.type()) {
    case Value::Type::null:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case Value::Type::integer:
        rc = sqlite3_bind_int64(stmt_, index, value.integer());
        break;
    case Value::Type::real:
        rc = sqlite3_bind_double(stmt_, index, value.real());
        break;
    case Value::Type::text: {
        const auto& s = value.text();
        rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Value::Type::blob: {
        const auto& b = value.blob().bytes;
        // A zero-length blob must still bind as a blob, not as NULL.
        static const std::uint8_t empty = 0;
        rc = sqlite3_bind_blob64(stmt_, index, b.empty() ? &empty : b.data(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    }
    check(rc);
}

void Statement::bindAll(const Params& params)
{
    checkThread("Statement::bindAll");
    // SQLite would silently treat a parameter left unbound as NULL, so the count must match
    // exactly. It answers the highest parameter number: a statement using only ?3 expects three
    // values.
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (static_cast<int>(params.size()) != expected) {
        throw Error(SQLITE_RANGE, SQLITE_RANGE,
                    "Statement takes " + std::to_string(expected) + " parameters, " +
                        std::to_string(params.size()) + " given.");
    }
    for (std::size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i) + 1, params[i]);
}

void Statement::clearBindings()
{
    checkThread("Statement::clearBindings");
    sqlite3_clear_bindings(stmt_);
}

// True means a row is ready, and its columns can be read until the next step or reset; false means
// the statement has finished.
bool Statement::step()
{
    checkThread("Statement::step");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_reset reports the same error; reset so the statement can be reused.
    sqlite3_reset(stmt_);
    // throwFor does not return, so no answer is needed here.
    throwFor(db_, rc);
}

void Statement::reset()
{
    checkThread("Statement::reset");
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const
{
    checkThread("Statement::columnCount");
    return sqlite3_column_count(stmt_);
}

const std::string& Statement::columnName(int index) const { return names_->at(static_cast<std::size_t>(index)); }

int Statement::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < names_->size(); ++i) {
        if ((*names_)[i] == name) return static_cast<int>(i);
    }
    throw std::out_of_range("No column named " + std::string(name) + " in the result.");
}

Value Statement::column(int index) const
{
    checkThread("Statement::column");
    // The type is asked before the value is fetched, because fetching may convert the stored value
    // and leave its reported type undefined.
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<long long>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        // The size is asked after the pointer, since fetching the text may convert it and change
        // its length. Using the size also keeps zero bytes inside the text.
        const int n = sqlite3_column_bytes(stmt_, index);
        return Value(std::string(p ? p : "", static_cast<std::size_t>(n)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
        const int n = sqlite3_column_bytes(stmt_, index);
        // For a zero-length blob SQLite answers a null pointer and a size of 0, which gives an
        // empty vector: the value stays a blob and does not become null.
        return Value(Blob{std::vector<std::uint8_t>(p, p + n)});
    }
    default:
        return Value();
    }
}

Value Statement::column(std::string_view name) const { return column(columnIndex(name)); }

Row Statement::row() const
{
    checkThread("Statement::row");
    std::vector<Value> values;
    values.reserve(names_->size());
    for (int i = 0; i < static_cast<int>(names_->size()); ++i) values.push_back(column(i));
    return Row(names_, std::move(values));
}

std::vector<Row> Statement::query(const Params& params)
{
    checkThread("Statement::query");
    // SQLite refuses to bind to a statement that is midway through a run, so it is reset first. A
    // reset keeps the old bindings, hence the separate clearing.
    reset();
    clearBindings();
    bindAll(params);
    std::vector<Row> rows;
    while (step()) rows.push_back(row());
    // Ends the run, so a statement kept for reuse does not hold its read open. When step() throws,
    // it has already reset the statement.
    reset();
    return rows;
}

std::int64_t Statement::execute(const Params& params)
{
    checkThread("Statement::execute");
    reset();
    clearBindings();
    bindAll(params);
    // Rows, such as those of a RETURNING clause, are stepped over and dropped; stepping to the end
    // completes the statement.
    while (step()) {
    }
    reset();
    // This counts the rows of the connection's latest INSERT, UPDATE or DELETE. Other statements,
    // such as CREATE TABLE, do not set it, so the earlier count is answered after them.
    return sqlite3_changes64(db_);
}

// ---- Connection ----------------------------------------------------------------------------

Connection Connection::open(const std::string& path, OpenFlag flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, static_cast<int>(flags), nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the error details and has to be
        // closed. Message and code are therefore copied out before the close.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw Error(rc & 0xff, extended, message);
    }
    // From here on result codes arrive in extended form, which is why the primary code is masked
    // out wherever an Error is made.
    sqlite3_extended_result_codes(db, 1);
    std::shared_ptr<const detail::ThreadOwner> owner;
    if (VALTORA_THREAD_CHECKS && (static_cast<int>(flags) & static_cast<int>(OpenFlag::noMutex)) != 0) {
        owner = std::make_shared<const detail::ThreadOwner>(
            detail::ThreadOwner{std::this_thread::get_id(), currentThreadName(), path});
    }
    return Connection(db, std::move(owner));
}

Connection::Connection(sqlite3* db, std::shared_ptr<const detail::ThreadOwner> owner)
    : db_(db), owner_(std::move(owner))
{
}

// Statements hold the SQLite handle itself and not this object, so those already prepared go on
// working after the move.
Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), owner_(std::move(other.owner_))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        // The connection held so far is closed before the other's handle is taken over; the test
        // above keeps a self-assignment from closing its own.
        close();
        db_ = std::exchange(other.db_, nullptr);
        owner_ = std::move(other.owner_);
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::checkThread([[maybe_unused]] const char* call) const noexcept
{
#if VALTORA_THREAD_CHECKS
    checkOwner(owner_.get(), call);
#endif
}

sqlite3* Connection::handle() const noexcept
{
    if (db_) checkThread("Connection::handle");
    return db_;
}

void Connection::close() noexcept
{
    if (db_) {
        checkThread("Connection::close");
        // close_v2 defers the close until statements still alive are finalized.
        sqlite3_close_v2(db_);
        // Makes a second close, such as the destructor's after an explicit one, do nothing.
        db_ = nullptr;
    }
}

// Compiles the first statement in the text only; what follows it is not run. The length is passed
// along, so the view need not end in a zero byte.
Statement Connection::prepare(std::string_view sql)
{
    if (!db_) throw std::logic_error("The SQLite connection is closed.");
    checkThread("Connection::prepare");
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwFor(db_, rc);
    }
    // Text holding nothing but blanks or comments compiles without an error but yields no
    // statement.
    if (!stmt) throw Error(SQLITE_MISUSE, SQLITE_MISUSE, "Empty SQL statement.");
    return Statement(db_, stmt, owner_);
}

// Runs each statement of a semicolon-separated text and discards their rows. Without a surrounding
// transaction, statements completed before a failing one stay in effect.
void Connection::exec(std::string_view sql)
{
    if (!db_) throw std::logic_error("The SQLite connection is closed.");
    checkThread("Connection::exec");
    // sqlite3_exec takes no length and reads up to a zero byte, which a string_view does not
    // promise.
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite allocated the message, so it is copied before being freed; the throw comes last
        // so that the free is not skipped.
        const std::string what = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw Error(rc & 0xff, sqlite3_extended_errcode(db_), what);
    }
}

std::int64_t Connection::execute(std::string_view sql, const Params& params)
{
    return prepare(sql).execute(params);
}

std::vector<Row> Connection::query(std::string_view sql, const Params& params)
{
    // The temporary statement is finalized as this returns; the rows hold copies and stay valid.
    return prepare(sql).query(params);
}

std::int64_t Connection::changes() const
{
    checkThread("Connection::changes");
    return sqlite3_changes64(db_);
}

std::int64_t Connection::lastInsertRowId() const
{
    checkThread("Connection::lastInsertRowId");
    return sqlite3_last_insert_rowid(db_);
}

// Call it right after opening, before the file is first read or written. 64 digits spell a 32-byte
// key and make a literal of 67 characters with x and the quotes. A wrong key goes unnoticed here:
// SQLCipher reports it when the file is first read.
void Connection::keyRawHex(std::string_view hex64)
{
    // The key travels as a blob literal so SQLCipher skips its key derivation.
    checkThread("Connection::keyRawHex");
    std::string key = "x'";
    key.append(hex64);
    key.push_back('\'');
    const int rc = sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    // Do not leave the key text lying around in our heap.
    std::memset(key.data(), 0, key.size());
    if (rc != SQLITE_OK) throwFor(db_, rc);
}

bool Connection::inTransaction() const noexcept
{
    if (!db_) return false;
    checkThread("Connection::inTransaction");
    // SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so 0 means a
    // transaction is open.
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::rollbackQuietly() noexcept
{
    if (!db_) return;
    checkThread("Connection::rollbackQuietly");
    // Some failures, such as a full disk, can make SQLite roll back by itself, and a further
    // ROLLBACK would be an error; hence the test. The result is dropped, as this is cleanup that
    // must not throw.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Lower-case ASCII letters, digits and underscores, with no digit in front: "shift_no" passes,
// while "2nd", "Shift" and "shift-no" do not.
bool isPlainIdentifier(std::string_view name) noexcept
{
    if (name.empty()) return false;
    const auto first = name.front();
    if (!(first == '_' || (first >= 'a' && first <= 'z'))) return false;
    for (char c : name) {
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Names cannot be bound as parameters and must go into the SQL text. The check admits no quote
// character, so nothing needs escaping, and the quotes let a keyword such as order serve as a
// name.
std::string quoteIdentifier(std::string_view name)
{
    if (!isPlainIdentifier(name)) throw std::invalid_argument("Invalid SQL identifier: " + std::string(name));
    std::string quoted = "\"";
    quoted.append(name);
    quoted.push_back('"');
    return quoted;
}

std::string libraryVersion() { return sqlite3_libversion(); }

} // namespace valtora::sqlite
