#!/usr/bin/env bash
# Shows a draft as a mail program shows it and saves a screenshot: opens
# the message in Thunderbird on a virtual display (Xvfb), waits for it to
# draw, and writes the screen as PNG. A message marked X-Unsent: 1 opens in
# Thunderbird's compose window, as the user would see the draft.
#
# Usage: tools/screenshot_draft.sh [MESSAGE.eml] [OUT.png]
# Defaults: demo/report.eml (run `examples/demo.sh --portable --pdf`
# first) and docs/portable-draft.png. Needs thunderbird, xvfb and
# imagemagick (Debian packages). WAIT: seconds before the screenshot
# (default 35); CROP: the part of the 1280 x 1000 screen kept (default
# 860x780+0+0, the compose window).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
eml="$(realpath "${1:-$root/demo/report.eml}")"
out="$(realpath -m "${2:-$root/docs/portable-draft.png}")"
wait_seconds="${WAIT:-35}"
crop="${CROP:-860x780+0+0}"
[ -f "$eml" ] || { echo "no $eml: run examples/demo.sh --portable first" >&2
                   exit 1; }
for tool in thunderbird Xvfb import; do
  command -v "$tool" >/dev/null ||
    { echo "needs $tool (thunderbird, xvfb, imagemagick)" >&2; exit 1; }
done

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -n "${tb_pid:-}" ] && kill "$tb_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A profile with one local account, so that no account wizard, start page,
# default-client question or update check comes between.
mkdir -p "$work/profile"
cat >"$work/profile/user.js" <<'PREFS'
user_pref("mail.accountmanager.accounts", "account1,account2");
user_pref("mail.accountmanager.defaultaccount", "account2");
user_pref("mail.accountmanager.localfoldersserver", "server1");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.server.server1.type", "none");
user_pref("mail.server.server1.hostname", "Local Folders");
user_pref("mail.server.server1.name", "Local Folders");
user_pref("mail.server.server1.userName", "nobody");
user_pref("mail.account.account2.server", "server2");
user_pref("mail.account.account2.identities", "id1");
user_pref("mail.server.server2.type", "pop3");
user_pref("mail.server.server2.hostname", "localhost");
user_pref("mail.server.server2.name", "reports@example.com");
user_pref("mail.server.server2.userName", "reports");
user_pref("mail.server.server2.login_at_startup", false);
user_pref("mail.server.server2.check_new_mail", false);
user_pref("mail.identity.id1.fullName", "Reports");
user_pref("mail.identity.id1.useremail", "reports@example.com");
user_pref("mail.identity.id1.valid", true);
user_pref("mail.shell.checkDefaultClient", false);
user_pref("mail.provider.enabled", false);
user_pref("mail.rights.version", 1);
user_pref("mailnews.start_page.enabled", false);
user_pref("app.update.enabled", false);
user_pref("app.update.auto", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("mail.compose.default_to_paragraph", false);
PREFS

Xvfb "$display" -screen 0 1280x1000x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
sleep 2
# Thunderbird needs a display: MOZ_HEADLESS, even empty, would hide it.
env -u MOZ_HEADLESS DISPLAY="$display" HOME="$work" \
  thunderbird -profile "$work/profile" -no-remote "$eml" \
  >"$work/thunderbird.log" 2>&1 &
tb_pid=$!
sleep "$wait_seconds"
# The compose window opens at the top left, over the main window.
DISPLAY="$display" import -window root -crop "$crop" +repage "$out"
echo "$out"
