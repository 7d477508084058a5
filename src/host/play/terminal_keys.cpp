/*
 * Switches a terminal to unbuffered, unechoed input and turns its bytes into play keys. The
 * constructor saves the old mode in file-wide state, from which the destructor, or a signal
 * handler on a crash or suspend, puts it back. next() gathers bytes in a pending buffer and lets
 * decode_key take keys off its front. As the saved state is shared, one object at a time can hold
 * the terminal.
 */
#include "host/play/terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// The terminal as it was, for the handlers, which may only make async-signal-safe calls.
int saved_fd = -1;
struct termios saved_mode {};
struct termios raw_mode {};
volatile sig_atomic_t resumed = 0;

constexpr char SHOW_CURSOR[] = "\033[?25h";
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void put_back() {
  if (saved_fd < 0) return;
  tcsetattr(saved_fd, TCSANOW, &saved_mode);
  if (isatty(STDERR_FILENO)) (void)!write(STDERR_FILENO, SHOW_CURSOR, sizeof SHOW_CURSOR - 1);
}

// With the default action back, the raised signal ends the process as the original one would have,
// once the terminal is restored.
void on_fatal(int signal) {
  put_back();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// errno is kept because the handler can interrupt code that has yet to read it.
void on_stop(int) {
  int saved_errno = errno;
  put_back();
  ::signal(SIGTSTP, SIG_DFL);
  // The signal is held while its handler runs: let it through, so that the program stops here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Here again after `fg`.
  ::signal(SIGTSTP, on_stop);
  if (saved_fd >= 0) tcsetattr(saved_fd, TCSANOW, &raw_mode);
  resumed = 1;
  errno = saved_errno;
}

void set_handler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool is_final_byte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

// Needs count of at least 1. `used` is how many bytes to drop from the front; 0 means the sequence
// is still incomplete and the bytes must stay.
PlayKey decode_key(const unsigned char* bytes, int count, int& used) {
  used = 1;
  switch (bytes[0]) {
    case ' ': return PlayKey::TogglePause;
    case 'q':
    case 'Q': return PlayKey::Quit;
    case 'n':
    case 'N': return PlayKey::NextModule;
    case 'p':
    case 'P': return PlayKey::PreviousModule;
    case '+':
    case '=': return PlayKey::Louder;
    case '-':
    case '_': return PlayKey::Softer;
    case ',':
    case '<': return PlayKey::SeekBack;
    case '.':
    case '>': return PlayKey::SeekForward;
    case 'h':
    case 'H':
    case '?': return PlayKey::Help;
    case 'v':
    case 'V': return PlayKey::PatternView;
    case 'm':
    case 'M': return PlayKey::Message;
    case '0': return PlayKey::Mute10;
    case '\033': break;
    default:
      // Relies on Mute1 to Mute9 being consecutive: '3' gives Mute1 + 2.
      if (bytes[0] >= '1' && bytes[0] <= '9') return PlayKey(int(PlayKey::Mute1) + (bytes[0] - '1'));
      return PlayKey::None;
  }
  // Cursor keys: ESC [ C, or ESC O C in the terminal's application mode; other sequences are
  // passed over whole.
  if (count < 2) {
    used = 0;
    return PlayKey::None;
  }
  // Only the escape is used up here; the byte after it is decoded afresh as a key.
  if (bytes[1] != '[' && bytes[1] != 'O') return PlayKey::None;
  // The final byte ends the sequence: ESC [ 1 ; 5 C ends at index 5, so six bytes go and no key
  // results.
  for (int i = 2; i < count; ++i) {
    if (!is_final_byte(bytes[i])) continue;
    used = i + 1;
    // Page up and page down: ESC [ 5 ~ and ESC [ 6 ~.
    if (i == 3 && bytes[1] == '[' && bytes[3] == '~' && (bytes[2] == '5' || bytes[2] == '6'))
      return bytes[2] == '5' ? PlayKey::SeekBack : PlayKey::SeekForward;
    if (i != 2) return PlayKey::None;
    if (bytes[i] == 'C') return PlayKey::NextOrder;
    if (bytes[i] == 'D') return PlayKey::PreviousOrder;
    return PlayKey::None;
  }
  used = 0;
  return PlayKey::None;
}

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_mode) != 0) return;
  raw_mode = saved_mode;
  raw_mode.c_lflag &= tcflag_t(~(ICANON | ECHO));
  // With both at zero, read returns at once even when no byte is waiting; the waiting is left to
  // poll.
  raw_mode.c_cc[VMIN] = 0;
  raw_mode.c_cc[VTIME] = 0;
  // Set after both modes are filled and before the handlers are installed, since a handler takes a
  // non-negative descriptor as leave to use them.
  saved_fd = fd;
  for (int signal : FATAL_SIGNALS) set_handler(signal, on_fatal);
  set_handler(SIGTSTP, on_stop);
  active_ = tcsetattr(fd, TCSANOW, &raw_mode) == 0;
}

TerminalKeys::~TerminalKeys() {
  if (saved_fd < 0) return;
  tcsetattr(saved_fd, TCSANOW, &saved_mode);
  saved_fd = -1;
  for (int signal : FATAL_SIGNALS) ::signal(signal, SIG_DFL);
  ::signal(SIGTSTP, SIG_DFL);
}

PlayKey TerminalKeys::next(int timeout_ms) {
  if (!active_) return PlayKey::None;
  for (;;) {
    if (pending_count_ > 0) {
      int used = 0;
      PlayKey key = decode_key(pending_, pending_count_, used);
      if (used > 0) {
        pending_count_ -= used;
        std::memmove(pending_, pending_ + used, size_t(pending_count_));
        if (key != PlayKey::None) return key;
        continue;
      }
    }
    // The rest of a sequence follows within milliseconds.
    constexpr int SEQUENCE_REST_MS = 20;
    // Only a half-read sequence lengthens the wait; with nothing pending the caller's timeout
    // stands.
    if (pending_count_ > 0 && timeout_ms < SEQUENCE_REST_MS) timeout_ms = SEQUENCE_REST_MS;
    struct pollfd wanted {
      fd_, POLLIN, 0
    };
    if (poll(&wanted, 1, timeout_ms) <= 0) {
      // Escape on its own is the key; a longer sequence that stopped half way is dropped.
      bool escape = pending_count_ == 1 && pending_[0] == '\033';
      pending_count_ = 0;
      return escape ? PlayKey::Quit : PlayKey::None;
    }
    // A full buffer that still holds no complete sequence is discarded, or read would be asked for
    // zero bytes.
    if (pending_count_ == int(sizeof pending_)) pending_count_ = 0;
    ssize_t got = read(fd_, pending_ + pending_count_, sizeof pending_ - size_t(pending_count_));
    if (got <= 0) return PlayKey::None;
    pending_count_ += int(got);
    // The caller's wait is spent once bytes have come; further rounds take only what is already
    // there.
    timeout_ms = 0;
  }
}

bool terminal_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

}  // namespace host
