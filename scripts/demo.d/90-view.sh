# shellcheck shell=bash
# Demo section: the main run's bulletin as a caller sees it, with
# vestran-view: with its colours, 80 columns wide, on the terminal; then as
# one web page (demo/bulletins.html) that a sysop can put on the BBS's site.
# The last section: it ends the demo with where the page is.

VESTRAN_VIEW=$BUILD_DIR/vestran-view
view_jobs=$(nproc 2>/dev/null || echo 2)
if cmake --build "$BUILD_DIR" -j"$view_jobs" --target vestran-view >>"$BUILD_DIR/run-demo.log" 2>&1; then
  section "vestran-view --no-pause $(both_names 'C:\RG\TEXT\BULL1.ASC'), as a caller's ANSI terminal shows it"
  VESTRAN_DRIVE_C=$DRIVE_DIR "$VESTRAN_VIEW" --no-pause 'C:\RG\TEXT\BULL1.ASC' || echo "(vestran-view failed)"
  section "vestran-view --html --bbs 'C:\RG\' --output demo/bulletins.html $(both_names 'C:\RG\TEXT\BULL1.ASC')"
  if VESTRAN_DRIVE_C=$DRIVE_DIR "$VESTRAN_VIEW" --html --bbs "$BBS_DIR" --output "$DEMO_DIR/bulletins.html" 'C:\RG\TEXT\BULL1.ASC'; then
    echo "The bulletins as a web page: $DEMO_DIR/bulletins.html"
  else
    echo "(vestran-view failed)"
  fi
else
  section "vestran-view"
  echo "(vestran-view did not build: see build-demo/run-demo.log)"
fi
