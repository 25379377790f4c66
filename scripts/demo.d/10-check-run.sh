# Demo section: the check run, "vestran --check", which a sysop starts before
# the first night.  It lists every file and directory that a run with the
# same command line would use and what it finds there, and changes nothing:
# once on the sample BBS as it is, once with the mistake a new user makes,
# the closing backslash left out of BBSDIR.

# Runs "vestran --check ARGS..." in WORK_DIR and shows its output and exit
# status, and whether any file of the demo changed.
run_check() {
  local status=0 before after
  section "vestran --check $*"
  echo "(run in ${WORK_DIR#"$ROOT"/}/ with drive C: mapped to ${DRIVE_DIR#"$ROOT"/}/)"
  before=$(find "$DRIVE_DIR" "$WORK_DIR" -printf '%p %s %T@\n' | LC_ALL=C sort | md5sum)
  (cd "$WORK_DIR" && VESTRAN_DRIVE_C=$DRIVE_DIR VESTRAN_SCREEN_DUMP=$DEMO_DIR/check.dump \
    "$VESTRAN" --check "$@" >"$DEMO_DIR/stdout" 2>"$DEMO_DIR/stderr") || status=$?
  after=$(find "$DRIVE_DIR" "$WORK_DIR" -printf '%p %s %T@\n' | LC_ALL=C sort | md5sum)
  sed "s|$ROOT/||g" "$DEMO_DIR/stdout"
  if [ -s "$DEMO_DIR/stderr" ]; then show_file "$DEMO_DIR/stderr" "Standard error"; fi
  if [ "$before" = "$after" ] && [ ! -e "$DEMO_DIR/check.dump" ]; then
    echo "(no file or directory of the demo changed, and no screen dump was written)"
  else
    echo "(something changed: the check should write nothing)"
  fi
  echo "Exit status: $status ($([ "$status" -eq 0 ] && echo "the run would find all it needs" ||
    echo "the run would not find all it needs"))"
}

run_check -L -S -Q -I -R -M -BK -B -F BULL1 "$BBS_DIR"
# shellcheck disable=SC1003
run_check -L -S -Q -I -R -M -BK -B -F BULL1 'C:\RG'

# The same mistake in a real run: the box of the missing Renegade.dat, and
# after it on standard error the line that says why.
# shellcheck disable=SC1003
run_vestran -L BULL1 'C:\RG'
