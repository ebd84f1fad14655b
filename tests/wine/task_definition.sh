#!/usr/bin/env bash
# The nightly pass's Task Scheduler definition, as the packages ship it: valid
# against the part of Microsoft's task schema it uses, with faulty copies
# refused by that schema; registered by wine's schtasks /Create /XML, which
# refuses a malformed copy; and running the runner from the installer's
# default folder with a dated --log in the logs folder the installer makes.
#
# usage: task_definition.sh scheduled-pass.xml task_scheduler.xsd PACKAGE.msi WINE_RUN
set -euo pipefail
task=$1 schema=$2 msi=$3 wine_run=$4
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d /tmp/task-definition.XXXXXX)
trap 'rm -rf "$work"' EXIT

valid() { xmllint --noout --schema "$schema" "$1" 2>"$work/xmllint.err"; }
valid "$task" || fail "the task definition is not valid: $(cat "$work/xmllint.err")"
! grep -qv $'\r$' "$task" || fail "the task definition has lines without Windows line breaks"

# Faults schtasks would refuse, each in a copy of its own: the schema must too.
faults=(
  's|<DaysInterval>1<|<DaysInterval>0<|'
  's|<LogonType>Password<|<LogonType>Service<|'
  's|<StartBoundary>[^<]*<|<StartBoundary>02:30<|'
  's|<ExecutionTimeLimit>PT4H<|<ExecutionTimeLimit>4 hours<|'
  's|<Enabled>true</Enabled>|<Enabled>yes</Enabled>|'
  's|<Command>powershell.exe</Command>||'
  's|<Settings>|<Settings><KeepAlive>true</KeepAlive>|'
)
for fault in "${faults[@]}"; do
  sed "$fault" "$task" >"$work/faulty.xml"
  ! cmp -s "$task" "$work/faulty.xml" || { fail "the fault $fault changed nothing"; continue; }
  ! valid "$work/faulty.xml" || fail "the schema takes a definition with the fault $fault"
done

# What the task runs: the installed runner from the installer's default
# folder, its log named by the date and time in the installer's logs folder.
xpath() { xmllint --xpath "string(/*[local-name()='Task']/*[local-name()='Actions']/*[local-name()='Exec']/*[local-name()='$1'])" "$task"; }
default_folder=$(msiinfo export "$msi" Directory | tr -d '\r' |
  awk -F'\t' '$1 == "INSTALLFOLDER" && $2 == "ProgramFiles64Folder" { print $3 }')
[[ -n $default_folder && $(xpath WorkingDirectory) == "%ProgramFiles%\\$default_folder\\VANTOR.APP\\Jail" ]] ||
  fail "the task does not start in the installer's program folder: $(xpath WorkingDirectory)"
[[ $(xpath Command) == powershell.exe ]] || fail "the task runs $(xpath Command)"
arguments=$(xpath Arguments)
for part in "& '.\\synch-property-locations-run.exe' --log" \
  "Join-Path \$env:ProgramData ('Synch Property Locations\\Logs\\'" \
  "(Get-Date -Format yyyy-MM-dd-HHmmss) + '.log')" 'exit $LASTEXITCODE'; do
  [[ $arguments == *"$part"* ]] || fail "the task's arguments lack $part: $arguments"
done

# Wine's schtasks registers the definition, and refuses copies it cannot
# read (wine checks fewer values than Windows): one outside the task
# namespace, one with a setting that is not a boolean. A name of the test's
# own, removed afterwards.
name="Synch Property Locations test $$"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
schtasks_create() { "$wine_run" schtasks /Create /TN "$name" /XML "$(windows_path "$1")"; }
cp "$task" "$work/task.xml"
schtasks_create "$work/task.xml" >"$work/schtasks.out" 2>&1 ||
  fail "schtasks /Create /XML refused the definition: $(cat "$work/schtasks.out")"
"$wine_run" schtasks /Delete /TN "$name" /F >/dev/null 2>&1 || fail "schtasks /Delete found no task $name"
for fault in 's|mit/task"|mit/tasks"|' 's|<Enabled>true</Enabled>|<Enabled>yes</Enabled>|'; do
  sed "$fault" "$task" >"$work/faulty.xml"
  if schtasks_create "$work/faulty.xml" >/dev/null 2>&1; then
    fail "schtasks /Create /XML registered a definition with the fault $fault"
    "$wine_run" schtasks /Delete /TN "$name" /F >/dev/null 2>&1
  fi
done

((failures == 0)) || exit 1
echo "the task definition is valid, registered by schtasks, and runs the installed runner with a dated log"
