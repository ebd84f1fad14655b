#!/usr/bin/env bash
# The Windows installer read with msitools, as a site's deployment tools
# would see it: its properties, the upgrade rules, the site's Vantor.ini kept
# through upgrades and uninstalls, the folders, the shortcut, the logs folder's
# permissions; and exactly the ZIP's files, byte for byte, in the same folders.
#
# usage: installer_tables.sh PACKAGE.msi VERSION UPGRADE_CODE PACKAGE.zip
set -euo pipefail
msi=$1 version=$2 upgrade_code={$3} zip=$4
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The rows of a table, without the three header lines of msiinfo's export.
rows() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
# Expects the table to hold the row, its columns separated by tabs.
expect_row() {
  local table=$1 row=$2
  rows "$table" | grep -qxF "$row" || fail "$table has no row '$row': $(rows "$table")"
}

# Properties Windows shows in "Apps & features" and that upgrades go by.
for row in 'ProductName	Synch Property Locations' "ProductVersion	$version" \
  "UpgradeCode	$upgrade_code" 'ALLUSERS	1' 'ARPPRODUCTICON	ProgramIcon' 'ARPNOMODIFY	1'; do
  expect_row Property "$row"
done
rows Property | grep -q '^Manufacturer	.' || fail "no Manufacturer"
rows Icon | grep -q '^ProgramIcon	' || fail "no icon for Apps & features"
msiinfo suminfo "$msi" | grep -qx 'Template: x64;1033' || fail "not a 64-bit package"

# A newer version replaces this one, removing it before it installs; an older
# one is refused with a message that says why.
expect_row Upgrade "$upgrade_code		$version		1		WIX_UPGRADE_DETECTED"
expect_row Upgrade "$upgrade_code	$version			2		WIX_DOWNGRADE_DETECTED"
rows LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED	A newer version of Synch Property Locations is already installed' ||
  fail "older versions are not refused: $(rows LaunchCondition)"
sequence() { rows InstallExecuteSequence | awk -F'\t' -v a="$1" '$1 == a { print $3 }'; }
(($(sequence InstallValidate) < $(sequence RemoveExistingProducts) &&
  $(sequence RemoveExistingProducts) < $(sequence InstallInitialize))) ||
  fail "the older version is not removed before the installation"

# The site's folders under INSTALLFOLDER, which defaults to a folder of its
# own in Program Files: the configuration search finds Vantor.Cfg beside
# VANTOR.APP. An upgrade finds the folder where the first installation put it.
for row in 'INSTALLFOLDER	ProgramFiles64Folder	Synch Property Locations' \
  'ProductFolder	INSTALLFOLDER	VANTOR.APP' 'ProgramFolder	ProductFolder	Jail' \
  'ConfigFolder	INSTALLFOLDER	Vantor.Cfg'; do
  expect_row Directory "$row"
done
expect_row AppSearch 'INSTALLFOLDER	InstalledFolder'
expect_row Registry "$(rows Registry | grep -m1 '	InstalledFolder$' | cut -f1)	2	Software\Synch Property Locations	InstallFolder	[INSTALLFOLDER]	InstalledFolder"
expect_row RegLocator 'InstalledFolder	2	Software\Synch Property Locations	InstallFolder	18'

# The sample Vantor.ini: installed only where none is (128), never removed (16).
attributes=$(rows Component | awk -F'\t' '$1 == "SampleSiteConfiguration" { print $4 }')
[[ -n $attributes ]] && ((attributes & 16 && attributes & 128)) ||
  fail "the sample Vantor.ini is not permanent and never overwritten (attributes '$attributes')"
rows File | awk -F'\t' '$1 == "VantorIni" { print $2 }' | grep -qx SampleSiteConfiguration ||
  fail "Vantor.ini is not the sample's component's file"
[[ $(rows Component | awk -F'\t' '$1 == "SampleSiteConfiguration" { print $6 }') == VantorIni ]] ||
  fail "Vantor.ini is not the key of its component"

# The window in the Start menu, started from where it was installed.
rows Shortcut | awk -F'\t' '$1 == "WindowShortcut" { print $2 "|" $3 "|" $5 }' |
  grep -qx 'ProgramMenuFolder|Synch Property Locations|\[#WindowExe\]' ||
  fail "no Start menu shortcut to the window: $(rows Shortcut)"

# The scheduled pass's logs: their folder's parent for the administrators
# and the system alone, not inheriting what ProgramData lets users do.
expect_row Directory 'DataFolder	CommonAppDataFolder	Synch Property Locations'
expect_row Directory 'LogsFolder	DataFolder	Logs'
expect_row MsiLockPermissionsEx 'DataFolderAccess	DataFolder	CreateFolder	D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)	'

# The same files as the ZIP, from the same install rules.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
msiextract -C "$work/msi" "$msi" >/dev/null
unzip -q "$zip" -d "$work/zip"
diff -r "$work/zip" "$work/msi/Synch Property Locations" >"$work/diff" ||
  fail "the installer's files are not the ZIP's: $(cat "$work/diff")"

((failures == 0)) || exit 1
echo "the installer's tables hold version $version, its upgrade rules, the site's folders and the ZIP's files"
