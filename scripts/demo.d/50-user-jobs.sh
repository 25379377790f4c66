# Demo section: the jobs that change the BBS's data.  Sourced by run-demo
# after its main run, with DEMO_DIR, DRIVE_DIR (drive C), WORK_DIR (the
# current directory of the runs), VESTRAN and SETUP set.  Runs the random
# user bonus, the ranking and the nightly backup once more and shows what
# they changed: the awarded user, the users whose level changed, and the
# archives with their entries.

(
  set -euo pipefail
  cd "$WORK_DIR"
  export VESTRAN_DRIVE_C="$DRIVE_DIR"
  unset COMSPEC

  # The DOS name of a file under drive C.
  dos_name() { local rel=${1#"$DRIVE_DIR"/}; echo "C:\\${rel//\//\\}"; }

  bbs_file=$(find "$DRIVE_DIR" -maxdepth 3 -iname renegade.dat | head -1)
  users_file=$(find "$DRIVE_DIR" -iname users.dat | head -1)
  if [ -z "$bbs_file" ] || [ -z "$users_file" ]; then
    echo "user jobs: no BBS under $DRIVE_DIR"
    exit 0
  fi
  bbs_dir="$(dos_name "$(dirname "$bbs_file")")\\"

  [ -e RandUset.dat ] || printf '25\r\n30\r\n' >RandUset.dat
  if [ ! -e Plevorin.cfg ]; then
    printf '%s\r\n' 10 Newcomer 30 50 Member 50 100 Regular 70 200 Veteran 90 \
      400 Elite 110 800 Legend 130 "$(dos_name "$users_file")" 200 10 >Plevorin.cfg
  fi

  # One user record as a line: name, security level, level name, credits.
  record=1567
  text_at() { # file offset capacity
    local len
    len=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    [ "$len" -gt "$3" ] && len=$3
    dd if="$1" bs=1 skip=$(($2 + 1)) count="$len" status=none | tr -d '\r\n'
  }
  byte_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
  user_line() { # file index
    local base=$(($2 * record))
    printf '%-24s SL %3s  %-30s credits %s\n' "$(text_at "$1" "$base" 36)" \
      "$(byte_at "$1" $((base + 451)))" "$(text_at "$1" $((base + 166)) 30)" \
      "$(od -An -td4 -j $((base + 1551)) -N4 "$1" | tr -d ' ')"
  }

  before=$(mktemp)
  cp "$users_file" "$before"
  "$VESTRAN" -R -M -BK DEMOJOBS "$bbs_dir" >/dev/null || echo "user jobs: vestran ended with $?"

  echo "== Random user bonus: the drawn caller is $(tr -d '\r\n' <Test.Dat)"
  echo "== Users whose record changed (before, then after):"
  count=$(($(stat -c %s "$users_file") / record))
  for ((i = 1; i < count; i++)); do
    old=$(user_line "$before" "$i")
    new=$(user_line "$users_file" "$i")
    if [ "$old" != "$new" ]; then
      echo "   $old"
      echo " ->$new"
    fi
  done
  rm -f "$before"

  echo "== Users.Bak: $(stat -c %s Users.Bak) bytes, the user file as it was before the ranking"
  echo "== Archives of the nightly backup:"
  for zar in KORVDATA.ZAR KORVLOGS.ZAR KORVMSGS.ZAR; do
    if [ -e "$zar" ]; then
      echo " $zar:"
      if command -v unzip >/dev/null; then
        unzip -l "$zar" | sed -n '4,$p' | sed '$d' | sed '$d' | sed 's/^/   /'
      else
        grep -a -o 'Adding: .*\|Updating: .*' Back.log | tail -20 | sed 's/^/   /'
      fi
    fi
  done
  echo "== The end of Back.log:"
  tail -n 8 Back.log | sed 's/^/   /'
)
