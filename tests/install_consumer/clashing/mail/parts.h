// The host's own mail/parts.h, unrelated to Vellaro's.

#ifndef HOST_MAIL_PARTS_H_
#define HOST_MAIL_PARTS_H_

namespace host {

inline int PartCount() { return 1; }

}  // namespace host

#endif  // HOST_MAIL_PARTS_H_
