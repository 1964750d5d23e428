#!/usr/bin/env bash
# Starts tds-test-server on a free loopback port with the sample catalog, runs
# one independent TDS client against it and compares what the client printed
# with what the catalog holds. The server is killed on every way out.
#
# usage: run-client.sh tsql|tedious SERVER_BINARY FIXTURE TEDIOUS_FOLDER
set -u
client=$1 server=$2 fixture=$3 tedious=$4

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    for _ in $(seq 1 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- client output" >&2; cat "$work/client.out" >&2 2>/dev/null; echo "--- server errors" >&2; cat "$work/server.err" >&2; exit 1; }

password="Interop#$RANDOM$RANDOM"
TDS_TEST_SERVER_PASSWORD=$password "$server" --port 0 --fixture "$fixture" --user quillfen \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^ca ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || fail "the server did not start"
  sleep 0.1
done
port=$(awk '/^port /{print $2}' "$work/server.out")
ca=$(awk '/^ca /{print $2}' "$work/server.out")
[ -n "$port" ] && [ -n "$ca" ] || fail "the server printed no port or CA"

sampler='SELECT * FROM dbo.TypeSampler'
databases="SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name NOT IN (N'master', N'tempdb', N'model', N'msdb') ORDER BY name"

case "$client" in
tsql)
  cat >"$work/freetds.conf" <<CONF
[global]
[quillfen]
	host = 127.0.0.1
	port = $port
	tds version = 7.4
	encryption = require
	ca file = $ca
CONF
  printf '%s\ngo\n%s\ngo\nexit\n' "$sampler" "$databases" >"$work/query.sql"
  FREETDSCONF="$work/freetds.conf" timeout 30 tsql -S quillfen -U quillfen -P "$password" -D Sales \
    <"$work/query.sql" >"$work/client.out" 2>&1 || fail "tsql failed"
  # A wrong password must be refused.
  FREETDSCONF="$work/freetds.conf" timeout 30 tsql -S quillfen -U quillfen -P "not-$password" -D Sales \
    <"$work/query.sql" >"$work/refused.out" 2>&1
  grep -q 'Login failed for user' "$work/refused.out" || { cat "$work/refused.out" >&2; fail "a wrong password was not refused"; }
  expected=(
    $'42\t9000000000\t-7\t200\t1\tGrüße\tCREATE PROCEDURE p AS SELECT 1;\tplain\tMay  6 2024 07:08AM\tMay  6 2024 07:08AM\t-1234.50\t0.25\t6F9619FF-8B86-D011-B42D-00C04FC964FF'
    $'NULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL'
    'Archive'
    'Sales'
  )
  ;;
tedious)
  if [ ! -d "$tedious/node_modules/tedious" ]; then
    (cd "$tedious" && timeout 300 npm ci --no-audit --no-fund >"$work/npm.out" 2>&1) || { cat "$work/npm.out" >&2; fail "npm ci failed"; }
  fi
  TDS_PORT=$port TDS_CA_FILE=$ca TDS_USER=quillfen TDS_PASSWORD=$password TDS_DATABASE=Sales TDS_QUERY=$sampler \
    timeout 60 node --no-deprecation "$tedious/check.js" >"$work/client.out" 2>&1 || fail "tedious failed"
  row1='[42,"9000000000",-7,200,true,"Grüße","CREATE PROCEDURE p AS SELECT 1;","plain","2024-05-06T07:08:09.123Z","2024-05-06T07:08:09.123Z",-1234.5,0.25,"6F9619FF-8B86-D011-B42D-00C04FC964FF"]'
  row2='[null,null,null,null,null,null,null,null,null,null,null,null,null]'
  expected=("batch $row1" "batch $row2" "rpc $row1" "rpc $row2")
  ;;
*)
  fail "unknown client $client"
  ;;
esac

for line in "${expected[@]}"; do
  grep -qxF -- "$line" "$work/client.out" || fail "missing line: $line"
done
echo "PASS: $client read the expected rows over TLS"
