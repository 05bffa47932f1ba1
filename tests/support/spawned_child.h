#pragma once

// A child process for the tests that run under ThreadSanitizer as well (the kill tests' parents).
//
// QProcess starts its children through clone() with its own flags, which ThreadSanitizer's runtime
// cannot follow: the parent dies in the runtime's own check. posix_spawn is what the runtime knows.
// The child's stdout comes back through a pipe, read while the event loop runs, so a test can serve
// the child meanwhile; its stderr goes to an anonymous file, read once the child has ended.
//
// Only Qt Core and POSIX are used here, like the rest of tests/support/crash_run.h.

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace valtora::test {

class SpawnedChild {
public:
    SpawnedChild() = default;
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;

    ~SpawnedChild()
    {
        notifier_.reset();
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            reap(0);
        }
        closeFd(output_);
        closeFd(errors_);
    }

    // Starts `program` with `arguments` and this process's environment. Answers "" or why the child
    // could not be started.
    QString start(const QString& program, const QStringList& arguments)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return failure("pipe");
        output_ = pipeEnds[0];
        errors_ = ::memfd_create("child-stderr", MFD_CLOEXEC);
        if (errors_ < 0) {
            closeFd(pipeEnds[1]);
            return failure("memfd_create");
        }
        // The child's end blocks like an ordinary stdout; only the parent's end must not.
        ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) & ~O_NONBLOCK);

        std::vector<QByteArray> texts;
        texts.push_back(QFile::encodeName(program));
        for (const QString& argument : arguments)
            texts.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);

        // The duplicated descriptors lose O_CLOEXEC in the child; every other one of ours closes.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errors_, 2);
        const int spawned = ::posix_spawn(&pid_, argv.front(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        closeFd(pipeEnds[1]);
        if (spawned != 0) {
            pid_ = -1;
            return QStringLiteral("%1 could not be started: %2")
                .arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
        }
        notifier_ = std::make_unique<QSocketNotifier>(output_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readOutput(); });
        return {};
    }

    // Fires whenever the child wrote to stdout or closed it; what came is already read in.
    QSocketNotifier* outputNotifier() const { return notifier_.get(); }

    bool canReadLine() const { return buffer_.contains('\n'); }

    // The next complete line with its '\n', or what is left at the end.
    QByteArray readLine()
    {
        const qsizetype end = buffer_.indexOf('\n');
        const QByteArray line = end < 0 ? buffer_ : buffer_.left(end + 1);
        buffer_.remove(0, line.size());
        return line;
    }

    // The child has closed its stdout, which it does only by ending.
    bool outputClosed() const { return outputClosed_; }

    // Still at work: started, not ended and not about to end.
    bool running()
    {
        if (pid_ <= 0 || reaped_ || outputClosed_) return false;
        return !reap(WNOHANG);
    }

    // Kills the child with SIGKILL and waits for it; what it wrote before is read in.
    void killAndWait()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            reap(0);
        }
        drainOutput();
    }

    // Asks the child to stop with SIGTERM and waits until it has; what it wrote before is read in.
    void terminateAndWait()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGTERM);
            reap(0);
        }
        drainOutput();
    }

    // How the child ended (after killAndWait, or once outputClosed()).
    bool crashed()
    {
        if (pid_ > 0 && !reaped_) reap(0);
        return WIFSIGNALED(status_);
    }
    int exitCode()
    {
        if (pid_ > 0 && !reaped_) reap(0);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    QByteArray readAllStandardError() const
    {
        QByteArray text;
        char chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(errors_, chunk, sizeof chunk, at);
            if (got <= 0) break;
            text.append(chunk, got);
            at += got;
        }
        return text;
    }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    QString failure(const char* call) const
    {
        return QStringLiteral("%1 failed: %2").arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
    }

    // Answers whether the child has ended (and is reaped).
    bool reap(int options)
    {
        for (;;) {
            const pid_t got = ::waitpid(pid_, &status_, options);
            if (got == pid_) return reaped_ = true;
            if (got == 0) return false;
            if (errno != EINTR) return reaped_ = true;
        }
    }

    void readOutput()
    {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got > 0) {
                buffer_.append(chunk, got);
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) {
                outputClosed_ = true;
                if (notifier_) notifier_->setEnabled(false);
            }
            return;
        }
    }

    // Once the child is gone nobody holds the pipe's other end, so this reads to its end at once.
    void drainOutput()
    {
        if (!outputClosed_ && output_ >= 0) readOutput();
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    int output_ = -1;
    int errors_ = -1;
    bool outputClosed_ = false;
    QByteArray buffer_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace valtora::test
