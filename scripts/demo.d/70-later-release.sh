# shellcheck shell=bash
# Demo section: a night on a BBS of the 1.x line (1.20 to 1.40), whose
# records are laid out otherwise than the mid-1990s release's: the same
# board, users, callers and history, written by make-sample-bbs --release 1.x
# into demo/release-1x/ (its own drive C: and its own work folder, with the
# same tool files).  It shows the bulletin file and the exit status; a run
# that fails is shown as it is and the demo goes on.

later_dir=$DEMO_DIR/release-1x
make_sample_bbs=$(dirname "$VESTRAN")/make-sample-bbs
section "make-sample-bbs --release 1.x demo/release-1x/drive-c demo/release-1x/work"
if "$make_sample_bbs" --release 1.x "$later_dir/drive-c" "$later_dir/work"; then
  # run_vestran and host_path work on DRIVE_DIR and WORK_DIR: point them at
  # the 1.x tree for this night only, and back at the main tree after it.
  main_drive_dir=$DRIVE_DIR main_work_dir=$WORK_DIR
  DRIVE_DIR=$later_dir/drive-c WORK_DIR=$later_dir/work
  run_vestran -L -S -B -R -M BULL1 "$BBS_DIR"
  show_file "$(host_path 'C:\RG\TEXT\BULL1.ASC')" \
    "The 1.x tree's bulletin file $(both_names 'C:\RG\TEXT\BULL1.ASC'), after exit status $LAST_STATUS"
  DRIVE_DIR=$main_drive_dir WORK_DIR=$main_work_dir
else
  echo "(make-sample-bbs failed: no 1.x tree to run on)"
fi
