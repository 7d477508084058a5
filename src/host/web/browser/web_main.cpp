// korvadin in a web page: the page hands each run its arguments (from its address and the
// viewer's choices), and the show runs on the browser's clocks through the browser front end.
// The page gives every run a fresh copy of this module (the show's state lives in globals, as
// the DOS program's did), so a copy's second wait for a run is never answered.
#include "host/show/options.h"
#include "host/show/session.h"
#include "host/web/browser/browser_front_end.h"
#include "host/web/browser/page.h"

int main() {
  for (;;) {
    std::vector<std::string> arguments = host::page::wait_for_run();
    host::page::forget_input();
    host::ParseResult parsed = host::parse_show_options(arguments);
    if (parsed.outcome != host::ParseOutcome::Run) {
      host::page::run_ended(2, parsed.error);
      continue;
    }
    host::BrowserFrontEnd front_end(parsed.options);
    int status = host::run_show_session(parsed.options, &front_end);
    host::page::run_ended(status, "");
  }
}
