// Console output that goes to a file or a pipe on Linux ends its lines the
// Linux way: every CR LF pair becomes LF, so the file is plain text for grep,
// diff and editors. Portable arithmetic, kept apart to be testable.
#pragma once

#include <string>
#include <string_view>

namespace layer::detail {

// The bytes with each CR LF pair written as LF. A CR at the end of bytes
// waits in cr_waiting for the next call, since the LF after it may come in
// the next piece (the terminal shows received bytes one at a time); a CR
// followed by anything else is kept.
std::string lf_line_ends(std::string_view bytes, bool& cr_waiting);

}  // namespace layer::detail
