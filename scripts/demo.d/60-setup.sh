# Demo section: vestran-setup, scripted.  The keys a sysop would type are
# piped in, and the three settings files of the sample BBS are written
# afresh in the work folder: the ranking table (menu letter A), the bonus
# amounts (B) and the network list (C).  The sample came with these very
# files, so each new one is compared with the one it replaced.
SETUP_BIN=${VESTRAN_SETUP:-${SETUP:-}}

# Runs vestran-setup in WORK_DIR with the keys of $1 (printf escapes: \r is
# Enter) and shows its exit status and what it left on standard error.
run_setup() {
  local status=0
  # shellcheck disable=SC2059  # the keys are a printf format on purpose
  (cd "$WORK_DIR" && printf "$1" | VESTRAN_SCREEN_DUMP=$DEMO_DIR/screen.dump \
    "$SETUP_BIN" >/dev/null 2>"$DEMO_DIR/stderr") || status=$?
  if [ -s "$DEMO_DIR/stderr" ]; then show_file "$DEMO_DIR/stderr" "Standard error"; fi
  echo "vestran-setup exit status: $status"
}

# Runs a session that writes FILE and shows it, and whether it equals the
# copy of the sample's file kept in $DEMO_DIR/before.
setup_file() {
  local title=$1 file=$2 keys=$3 path
  path=$(host_path "$file")
  cp "$path" "$DEMO_DIR/before"
  section "vestran-setup, $title"
  run_setup "$keys"
  show_file "$(host_path "$file")" "$(both_names "$file") as vestran-setup wrote it"
  if cmp -s "$DEMO_DIR/before" "$(host_path "$file")"; then
    echo "(byte for byte the file the sample BBS came with)"
  else
    echo "(differs from the file the sample BBS came with)"
  fi
}

rank_keys='A\r'
for row in '25 Newcomer 30' '100 Regular 50' '250 Contributor 80' '500 Veteran 100' \
  '1000 Elite 150' '2500 Legend 200'; do
  read -r amount level sl <<<"$row"
  rank_keys+="$amount\\r$level\\r$sl\\r"
done
# Max and Min SL not to touch, then the user file.
rank_keys+='200\r10\rC:\\RG\\DATA\\USERS.DAT\r'
setup_file "menu A: the message-count ranking table" 'PLEVORIN.CFG' "$rank_keys"
show_screen "The rank screen after the session"

setup_file "menu b: the random user bonus" 'RandUset.Dat' 'b\r25\r15\r'

net_keys='c\rC:\\FD\r'
net_keys+='1\rFidoNet North America\r2\rFidoNet Europe\r3\rFidoNet Oceania\r'
net_keys+='4\rFidoNet Latin America\r6\rFidoNet Asia\r8\rRBBS-Net\r'
# Enter on the seventh entry's zone and name ends the list.
net_keys+='\r\r'
setup_file "menu C: the FrontDoor network list" 'FDNET.DAT' "$net_keys"
show_screen "The network list screen after the session"

section "vestran-setup, a session broken off: the bonus file stays as it was"
echo "(the keys end in the middle of the entry, as Ctrl-C would end it)"
run_setup 'B\r500\r'
show_file "$(host_path 'RandUset.Dat')" "$(both_names RandUset.Dat) after the broken session"

section "vestran-setup, a word that is not a number"
run_setup 'B\r25 credits\rfifteen\r'
show_file "$(host_path 'RandUset.Dat')" "$(both_names RandUset.Dat) after the error"
