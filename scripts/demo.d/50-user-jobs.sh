# shellcheck shell=bash
# Demo section: the jobs that change the BBS's data.  The main run has made
# the random user bonus, the ranking and the nightly backup; this shows what
# they changed: the users whose level the ranking changed (Users.Bak holds the
# user file as it was just before), the user a second bonus draw rewards, and
# the archives with their entries.

# One user record as a line: name, security level, level name, credits and
# minutes.  $1 the file, $2 the record number.
user_line() {
  local base=$(($2 * 1567))
  text_at() { # offset capacity
    local len
    len=$(od -An -tu1 -j "$1" -N1 "$file" | tr -d ' ')
    [ "$len" -gt "$2" ] && len=$2
    dd if="$file" bs=1 skip=$(($1 + 1)) count="$len" status=none | tr -d '\r\n'
  }
  local file=$1
  printf '%-24s SL %3s  %-22s credits %6s  minutes %5s\n' "$(text_at "$base" 36)" \
    "$(od -An -tu1 -j $((base + 451)) -N1 "$file" | tr -d ' ')" "$(text_at $((base + 166)) 30)" \
    "$(od -An -td4 -j $((base + 1551)) -N4 "$file" | tr -d ' ')" \
    "$(od -An -tu2 -j $((base + 417)) -N2 "$file" | tr -d ' ')"
}

# The records of two user files that differ, before and after.
show_changed_users() {
  local count i old new shown=0
  count=$(($(stat -c %s "$2") / 1567))
  for ((i = 1; i < count; i++)); do
    old=$(user_line "$1" "$i")
    new=$(user_line "$2" "$i")
    if [ "$old" != "$new" ]; then
      printf '   %s\n-> %s\n' "$old" "$new"
      shown=1
    fi
  done
  [ "$shown" = 1 ] || echo "(no user record changed)"
}

users_dos_name=$(sed -n 19p "$(host_path Plevorin.cfg)" | tr -d '\r')
users_file=$(host_path "$users_dos_name")

section "Message-count ranking: the users whose level changed, in $(both_names Users.Bak), then in the user file $(both_names "$users_dos_name")"
show_changed_users "$(host_path Users.Bak)" "$users_file"

section "Random user bonus, drawn once more"
cp "$users_file" "$DEMO_DIR/users.before"
run_vestran -R BONUS "$BBS_DIR"
echo "The drawn caller, in capitals, in $(both_names Test.Dat): $(tr -d '\r\n' <"$(host_path Test.Dat)")"
show_changed_users "$DEMO_DIR/users.before" "$users_file"
rm -f "$DEMO_DIR/users.before"

section "Nightly backup: the archives"
for zar in KORVDATA.ZAR KORVLOGS.ZAR KORVMSGS.ZAR; do
  path=$(host_path "$zar")
  if [ ! -e "$path" ]; then
    echo "$(both_names "$zar"): (not made)"
  elif command -v unzip >/dev/null; then
    echo "$(both_names "$zar"):"
    unzip -l "$path" | sed -e '1,3d' | sed -e '$d' | sed -e '$d' -e 's/^/   /'
  else
    echo "$(both_names "$zar"): $(stat -c %s "$path") bytes"
  fi
done
show_file "$(host_path Back.log)" "$(both_names Back.log), the archiver's report"
