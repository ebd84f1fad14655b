#!/usr/bin/env bash
# The Windows installer under wine's msiexec, in a fresh wine prefix, as a
# site's administrator deploys it: installed quietly into INSTALLFOLDER, the
# installed runner completing a pass against the stand-in with the site's
# Vantor.ini laid beside it, the Start menu's shortcut starting the installed
# window; upgraded by a newer build, which replaces the programs where they
# are and keeps the site's Vantor.ini byte for byte; an older build refused;
# uninstalled, which removes programs and shortcut and keeps Vantor.ini.
#
# usage: installer_under_wine.sh PACKAGE.msi STAGE_DIR NEWER.msi NEWER_STAGE_DIR LINUX_BUILD_DIR
#                                WINE_RUN INSTALL_PROBE.exe
#   STAGE_DIR, NEWER_STAGE_DIR: the install trees the installers were built from
set -euo pipefail
msi=$1 stage=$2 newer_msi=$3 newer_stage=$4 linux_build=$5 wine_run=$6 probe=$7
standin=$linux_build/standin/server/sqlserver-standin
jailgen=$linux_build/standin/jailgen/jailgen
for tool in "$standin" "$jailgen"; do
  [[ -x $tool ]] || { echo "missing $tool: build the Linux preset first" >&2; exit 1; }
done

# Under /tmp, which wine shows as Z:\tmp.
work=$(mktemp -d /tmp/installer-under-wine.XXXXXX)
servers=()
wine_dir=$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")
cleanup() {
  kill "${servers[@]}" 2>/dev/null
  wait 2>/dev/null
  [[ ! -d ${WINEPREFIX:-} ]] || "$wine_dir/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
jail_options=''
source "$(dirname "$0")/wine_site.sh"

# A prefix of the test's own, so that nothing installed before counts; the
# host's desktop menus stay as they are (winemenubuilder would add the
# shortcut to them).
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES=winemenubuilder.exe=d
"$wine_run" cmd.exe /c exit 0
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
msiexec() { "$wine_run" msiexec "$@" /qn /l*v "$(windows_path "$work/msiexec.log")"; }
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
product_version() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p'; }
# A value of the product's "Apps & features" entry, or nothing without one.
uninstall_entry() {
  "$wine_run" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" \
    2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

site=$work/Apps
programs=$site/VANTOR.APP/Jail
ini=$site/Vantor.Cfg/Vantor.ini
program_files=(synch-property-locations-run.exe synch-property-locations.exe README-site.txt
  scheduled-pass.xml)

# Wine puts the shortcut in the Start menu of all users or of the installing
# user; there must be exactly one, or none.
shortcuts() {
  find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Synch Property Locations.lnk'
}

# --- A quiet installation into INSTALLFOLDER ---------------------------------
msiexec /i "$(windows_path "$msi")" INSTALLFOLDER="$(windows_path "$site")" ||
  fail "msiexec /i ended with $? ($(tail -5 "$work/msiexec.log"))"
for file in "${program_files[@]}"; do
  cmp -s "$stage/VANTOR.APP/Jail/$file" "$programs/$file" || fail "$file is not installed as built"
done
cmp -s "$stage/Vantor.Cfg/Vantor.ini" "$ini" || fail "the sample Vantor.ini is not installed"
[[ -d "$WINEPREFIX/drive_c/ProgramData/Synch Property Locations/Logs" ]] ||
  fail "no logs folder for the scheduled pass"

version=$(product_version "$msi")
[[ $("$wine_run" "$probe" file-version "$(windows_path "$programs/synch-property-locations.exe")" |
  tr -d '\r') == "$version.0" ]] || fail "the window's version record is not the installer's $version"
code=$(product_code "$msi")
[[ $(uninstall_entry "$code" DisplayName) == 'Synch Property Locations' &&
  $(uninstall_entry "$code" DisplayVersion) == "$version" ]] ||
  fail "no Apps & features entry for Synch Property Locations $version"
# The entry's icon, which Windows keeps with the installed product.
[[ $(od -An -tx1 -N4 "$WINEPREFIX/drive_c/windows/Installer/$code/ProgramIcon" 2>/dev/null) == ' 00 00 01 00' ]] ||
  fail "no icon kept for the Apps & features entry"

mapfile -t links < <(shortcuts)
((${#links[@]} == 1)) || fail "not one Start menu shortcut: ${links[*]}"
target=$("$wine_run" "$probe" shortcut-target "$(windows_path "${links[0]}")" | tr -d '\r')
window=$(windows_path "$programs/synch-property-locations.exe")
[[ ${target,,} == "${window,,}" ]] || fail "the shortcut starts $target, not $window"

# --- The installed runner, the site's Vantor.ini beside it --------------------
start_standin windows
load_jail windows "$port" >"$ini"
cp "$ini" "$work/site.ini"
before=$(flags "$port")
(cd "$work" && "$wine_run" "$programs/synch-property-locations-run.exe" --log pass.log \
  >"$work/out.txt" 2>"$work/err.txt") || fail "the installed runner ended with $? ($(cat "$work/err.txt"))"
grep -q 'Property Locations Synchronization Completed' "$work/err.txt" ||
  fail "the installed runner's pass did not complete: $(cat "$work/err.txt")"
[[ $before != "$(flags "$port")" ]] || fail "the pass settled no flag"
[[ -s $work/pass.log ]] || fail "the installed runner saved no log"

# --- A newer build over it, without INSTALLFOLDER: Group Policy names none ----
# A program changed since it was installed shows that the upgrade replaces it.
printf 'changed' >>"$programs/synch-property-locations-run.exe"
msiexec /i "$(windows_path "$newer_msi")" || fail "the upgrade ended with $? ($(tail -5 "$work/msiexec.log"))"
for file in "${program_files[@]}"; do
  cmp -s "$newer_stage/VANTOR.APP/Jail/$file" "$programs/$file" || fail "the upgrade did not replace $file"
done
cmp -s "$work/site.ini" "$ini" || fail "the upgrade changed the site's Vantor.ini"
newer_code=$(product_code "$newer_msi")
[[ $(uninstall_entry "$newer_code" DisplayVersion) == "$(product_version "$newer_msi")" ]] ||
  fail "no Apps & features entry for the newer version"
[[ -z $(uninstall_entry "$code" DisplayName) ]] || fail "the older version is still installed"
mapfile -t links < <(shortcuts)
((${#links[@]} == 1)) || fail "not one Start menu shortcut after the upgrade: ${links[*]}"

# --- The older build refused over the newer ----------------------------------
# By its launch condition, whose message (installer_tables.sh reads it) wine
# shows only with a user interface: the log names the newer product found.
# msiexec ends with 1603, the installation failed, which reaches Linux as 67.
status=0
msiexec /i "$(windows_path "$msi")" || status=$?
((status == 1603 % 256)) || fail "the older version over the newer one: msiexec ended with $status"
grep -q "^Property(S): WIX_DOWNGRADE_DETECTED = $newer_code\$" "$work/msiexec.log" &&
  grep -q '^Action ended .*: LaunchConditions\. Return value [^1]' "$work/msiexec.log" ||
  fail "the refusal was not the launch condition's: $(tail -5 "$work/msiexec.log")"
[[ -n $(uninstall_entry "$newer_code" DisplayName) ]] || fail "the refusal removed the newer version"
cmp -s "$newer_stage/VANTOR.APP/Jail/synch-property-locations-run.exe" \
  "$programs/synch-property-locations-run.exe" || fail "the refusal changed the programs"

# --- Uninstalled --------------------------------------------------------------
msiexec /x "$(windows_path "$newer_msi")" || fail "msiexec /x ended with $? ($(tail -5 "$work/msiexec.log"))"
for file in "${program_files[@]}"; do
  [[ ! -e $programs/$file ]] || fail "the uninstall left $file"
done
[[ -z $(shortcuts) ]] || fail "the uninstall left the shortcut $(shortcuts)"
[[ -z $(uninstall_entry "$newer_code" DisplayName) ]] || fail "the uninstall left its Apps & features entry"
cmp -s "$work/site.ini" "$ini" || fail "the uninstall removed or changed the site's Vantor.ini"

echo "installed, ran a pass, upgraded to $(product_version "$newer_msi") in place, refused $version over it, uninstalled; Vantor.ini kept"
