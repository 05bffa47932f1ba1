#pragma once

// A thin RAII layer over the SQLite C API. It owns connections and statements, turns SQLite
// errors into exceptions and reads result columns by name. Nothing here knows the schema.
//
// A connection opened with OpenFlag::noMutex has no lock of SQLite's around its calls, so it and
// the statements it prepared belong to the thread that opened it. Builds with
// VALTORA_THREAD_CHECKS (the default for Debug: development, CI and the sanitizer builds) check
// that on every call and abort the process, naming the connection and both threads, when another
// thread makes one. Release builds leave the check out: it would cost on every column read.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace valtora::sqlite {

// A failed SQLite call: the primary and extended result codes and SQLite's own message.
class Error : public std::runtime_error {
public:
    Error(int code, int extendedCode, const std::string& message);
    int code() const noexcept { return code_; }
    int extendedCode() const noexcept { return extendedCode_; }

private:
    int code_;
    int extendedCode_;
};

struct Blob {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Blob&) const = default;
};

// One SQLite value, as bound or as read back.
class Value {
public:
    enum class Type { null, integer, real, text, blob };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : data_(std::int64_t{v}) {}
    Value(long v) : data_(std::int64_t{v}) {}
    Value(long long v) : data_(static_cast<std::int64_t>(v)) {}
    Value(bool v) : data_(std::int64_t{v ? 1 : 0}) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::string_view v) : data_(std::string(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(Blob v) : data_(std::move(v)) {}
    template <typename T>
    Value(const std::optional<T>& v)
    {
        if (v) *this = Value(*v);
    }

    Type type() const noexcept { return static_cast<Type>(data_.index()); }
    bool isNull() const noexcept { return type() == Type::null; }
    bool isInteger() const noexcept { return type() == Type::integer; }

    // Strict readers: they throw std::logic_error when the value is of another type.
    std::int64_t integer() const;
    double real() const;
    const std::string& text() const;
    const Blob& blob() const;

    // Lenient readers in SQLite's own spirit: numbers as text, text as numbers where it parses.
    std::optional<std::int64_t> toInt64() const;
    std::optional<double> toDouble() const;
    std::optional<std::string> toText() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Blob> data_;
};

using Params = std::vector<Value>;

// One result row; columns are found by name (the name as SQLite reports it, compared exactly).
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values);

    std::size_t size() const noexcept { return values_.size(); }
    const Value& at(std::size_t index) const { return values_.at(index); }
    const Value& operator[](std::string_view name) const;
    bool has(std::string_view name) const noexcept;
    const std::vector<std::string>& names() const noexcept { return *names_; }
    const std::vector<Value>& values() const noexcept { return values_; }

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<Value> values_;
};

class Connection;

namespace detail {
// The thread that owns a connection opened without SQLite's mutex; shared with its statements.
struct ThreadOwner;
} // namespace detail

// Whether this build checks the owner thread of connections opened without SQLite's mutex.
bool ownerThreadChecked() noexcept;

// A prepared statement. Positional parameters are numbered from 1, as in SQLite.
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    void bind(int index, const Value& value);
    void bindAll(const Params& params);
    void clearBindings();
    // Advances to the next row; false once the statement is done.
    bool step();
    void reset();

    int columnCount() const;
    const std::string& columnName(int index) const;
    Value column(int index) const;
    Value column(std::string_view name) const;
    Row row() const;

    // Runs to completion with the given parameters and answers the rows.
    std::vector<Row> query(const Params& params = {});
    // Runs to completion with the given parameters and answers the number of rows changed.
    std::int64_t execute(const Params& params = {});

    // The raw handle is a way around the owner-thread check: asking for it counts as a call.
    sqlite3_stmt* handle() const noexcept;

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<const detail::ThreadOwner> owner);
    int columnIndex(std::string_view name) const;
    void check(int rc) const;
    void checkThread(const char* call) const noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<std::vector<std::string>> names_;
    // Set only on statements of a connection whose owner thread is checked.
    std::shared_ptr<const detail::ThreadOwner> owner_;
};

// Flags for Connection::open; combine with |.
enum class OpenFlag : int {
    readOnly = 0x1,
    readWrite = 0x2,
    create = 0x4,
    uri = 0x40,
    noMutex = 0x8000,
    fullMutex = 0x10000,
};
constexpr OpenFlag operator|(OpenFlag a, OpenFlag b)
{
    return static_cast<OpenFlag>(static_cast<int>(a) | static_cast<int>(b));
}

// One open connection. It closes itself when destroyed.
class Connection {
public:
    // Opens exactly as the flags say; nothing is added (no create, no URI names unless asked).
    static Connection open(const std::string& path, OpenFlag flags);

    Connection() = default;
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool isOpen() const noexcept { return db_ != nullptr; }
    void close() noexcept;

    Statement prepare(std::string_view sql);
    // Runs one or more statements that take no parameters and yield no rows of interest.
    void exec(std::string_view sql);
    std::int64_t execute(std::string_view sql, const Params& params = {});
    std::vector<Row> query(std::string_view sql, const Params& params = {});

    std::int64_t changes() const;
    std::int64_t lastInsertRowId() const;

    // Sets a raw 256-bit key on an encrypted database (64 hexadecimal characters).
    void keyRawHex(std::string_view hex64);

    // The BEGIN IMMEDIATE habit: take the write lock first, run the whole change without yielding,
    // commit, and roll back on any failure before passing it on.
    template <typename F>
    auto immediateTransaction(F&& change) -> decltype(change())
    {
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(change())>) {
                change();
                exec("COMMIT");
            } else {
                auto result = change();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    bool inTransaction() const noexcept;
    // The raw handle is a way around the owner-thread check: asking for it counts as a call.
    sqlite3* handle() const noexcept;

private:
    Connection(sqlite3* db, std::shared_ptr<const detail::ThreadOwner> owner);
    void rollbackQuietly() noexcept;
    void checkThread(const char* call) const noexcept;

    sqlite3* db_ = nullptr;
    // Set only when the connection has no mutex of SQLite's and the build checks its owner thread.
    std::shared_ptr<const detail::ThreadOwner> owner_;
};

// Quotes an identifier after checking it against ^[a-z_][a-z0-9_]*$; other text is refused.
std::string quoteIdentifier(std::string_view name);
bool isPlainIdentifier(std::string_view name) noexcept;

// The library's version texts, for diagnostics.
std::string libraryVersion();

} // namespace valtora::sqlite
