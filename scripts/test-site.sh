#!/usr/bin/env bash
# The result site's tests that need services: the store's cases on a private
# PostgreSQL cluster, two site processes sharing it, a clean stop on SIGTERM,
# and Chromium (through chromedriver) confirming a submission that
# kelvrane-cli built. Screenshots of the pages go to docs/.
# Everything it starts it stops by process id, also on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/release

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release -DKELVRANE_WERROR=ON >/dev/null
cmake --build --preset release -j "${jobs}" --target kelvrane-site kelvrane-cli kelvrane_site_tests \
  kelvrane_site_browser_test

work=$(mktemp -d /tmp/kelvrane-site-test.XXXXXX)
pids=()
pg_data=""
mounted=""
cleanup() {
  for pid in "${pids[@]}"; do kill "${pid}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "${pid}" 2>/dev/null || true; done
  if [ -n "${mounted}" ]; then umount "${mounted}" 2>/dev/null || true; fi
  if [ -n "${pg_data}" ]; then as_pg pg_ctl -D "${pg_data}" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "${work}"
}
trap cleanup EXIT

# Ports below the kernel's ephemeral range (32768 and up here): a port from
# that range may be the local end of a live connection, to PostgreSQL say,
# and a site could not bind it.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/${port}") 2>/dev/null; then echo "${port}"; return; fi
  done
  echo "no free port" >&2; exit 1
}

wait_for() {  # URL: bounded wait until it answers 200
  for _ in $(seq 1 100); do
    curl -fs -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "no answer from $1" >&2
  if [ -s "${work}/site.log" ]; then tail -n 20 "${work}/site.log" >&2; fi
  return 1
}

# --- a private PostgreSQL cluster: its own folder, socket and port --------
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
if [ "$(id -u)" -eq 0 ]; then
  as_pg() { runuser -u postgres -- "${pg_bin}/$1" "${@:2}"; }
  chown postgres "${work}"
else
  as_pg() { "${pg_bin}/$1" "${@:2}"; }
fi
pg_data="${work}/pg"
pg_port=$(free_port)
as_pg initdb -D "${pg_data}" --auth=trust --username=kelvrane --encoding=UTF8 --locale=C.UTF-8 --no-sync >/dev/null
as_pg pg_ctl -D "${pg_data}" -w -l "${work}/pg.log" \
  -o "-p ${pg_port} -k ${work} -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null
as_pg createdb -h "${work}" -p "${pg_port}" -U kelvrane kelvrane
pg_url="postgresql://kelvrane@/kelvrane?host=${work}&port=${pg_port}"

echo "=== store cases on PostgreSQL ==="
KELVRANE_TEST_POSTGRES_URL="${pg_url}" "${build}/tests/site/kelvrane_site_tests" --gtest_brief=1

echo "=== two site processes on one PostgreSQL database ==="
chmod 0777 "${work}"  # the sites write their secret here; the cluster's folder stays private
secret="${work}/secret"
port_a=$(free_port); port_b=$(free_port)
while [ "${port_b}" = "${port_a}" ]; do port_b=$(free_port); done
for port in "${port_a}" "${port_b}"; do
  "${build}/site/kelvrane-site" --listen "127.0.0.1:${port}" --database "${pg_url}" --secret-file "${secret}" \
    2>>"${work}/site.log" &
  pids+=($!)
  wait_for "http://127.0.0.1:${port}/healthz"
done
query="ACTION=regist&HANDLE=two-sites&CPU=Shared%20CPU&OS=Debian&FREQ=1.000GHz&PROCESSER=2&THREAD=2&1354WC=$((7 * 1354 + 20050))"
page=$(curl -fs "http://127.0.0.1:${port_a}/kelvrane/fftsend2.cgi?${query}")
field() { sed -n "s/.*name=\"$1\" value=\"\\([^\"]*\\)\".*/\\1/p" <<<"${page}" | sed 's/&amp;/\&/g'; }
# Confirmed through the other process: both hold the same secret.
status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "q=$(field q)" --data-urlencode "t=$(field t)" \
  --data-urlencode "token=$(field token)" "http://127.0.0.1:${port_b}/kelvrane/fftsend2.cgi")
[ "${status}" = 303 ] || { echo "POST through the second site gave ${status}" >&2; exit 1; }
curl -fs "http://127.0.0.1:${port_a}/kelvrane/api/results?cpu=Shared%20CPU" | grep -q '"handle":"two-sites"'
echo "stored through one process, listed by the other"
for pid in "${pids[@]}"; do
  kill -TERM "${pid}"
  wait "${pid}" || { echo "kelvrane-site did not exit 0 on SIGTERM" >&2; exit 1; }
done
pids=()
echo "both stopped with status 0 on SIGTERM"

echo "=== PostgreSQL restarted under a running site ==="
port=$(free_port)
"${build}/site/kelvrane-site" --listen "127.0.0.1:${port}" --database "${pg_url}" --secret-file "${secret}" \
  2>>"${work}/restart.log" &
pids+=($!)
wait_for "http://127.0.0.1:${port}/healthz"
page=$(curl -fs "http://127.0.0.1:${port}/kelvrane/fftsend2.cgi?${query/two-sites/restart}")
as_pg pg_ctl -D "${pg_data}" -m fast -w stop >/dev/null
status=$(curl -s -D "${work}/away.headers" -o /dev/null -w '%{http_code}' "http://127.0.0.1:${port}/kelvrane/ranking")
[ "${status}" = 503 ] || { echo "database away: ${status}, not 503" >&2; exit 1; }
grep -qi '^Retry-After:' "${work}/away.headers" || { echo "503 without Retry-After" >&2; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${port}/healthz")
[ "${status}" = 503 ] || { echo "healthz with the database away: ${status}" >&2; exit 1; }
as_pg pg_ctl -D "${pg_data}" -w -l "${work}/pg.log" \
  -o "-p ${pg_port} -k ${work} -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null
wait_for "http://127.0.0.1:${port}/healthz"
# The confirmation page from before the restart still stores, once.
for _ in 1 2; do
  status=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "q=$(field q)" --data-urlencode "t=$(field t)" \
    --data-urlencode "token=$(field token)" "http://127.0.0.1:${port}/kelvrane/fftsend2.cgi")
  [ "${status}" = 303 ] || { echo "POST after the restart gave ${status}" >&2; exit 1; }
done
[ "$(curl -fs "http://127.0.0.1:${port}/kelvrane/api/results?cpu=Shared%20CPU" | grep -o '"handle":"restart"' | wc -l)" = 1 ] ||
  { echo "the submission after the restart is not stored exactly once" >&2; exit 1; }
grep -q "database unavailable" "${work}/restart.log" || { echo "the database's absence was not logged" >&2; exit 1; }
echo "503 with Retry-After while away, serving again after, logged"

echo "=== a second site on the same address ==="
if "${build}/site/kelvrane-site" --listen "127.0.0.1:${port}" --database "sqlite:${work}/second.db" \
  --secret-file "${secret}" 2>"${work}/second.log"; then
  echo "a second site started on 127.0.0.1:${port}" >&2; exit 1
fi
grep -q "127.0.0.1:${port}" "${work}/second.log" || { echo "the refusal does not name the address" >&2; exit 1; }
kill -TERM "${pids[-1]}"; wait "${pids[-1]}"; unset 'pids[-1]'
echo "refused with status 1, naming the address"

echo "=== a stop signal during start-up (a pipe as the secret file) ==="
mkfifo "${work}/fifo"
"${build}/site/kelvrane-site" --listen "127.0.0.1:$(free_port)" --database "sqlite:${work}/fifo.db" \
  --secret-file "${work}/fifo" 2>"${work}/fifo.log" &
fifo_pid=$!
pids+=("${fifo_pid}")
sleep 0.3
kill -TERM "${fifo_pid}" 2>/dev/null || true
status=0; wait "${fifo_pid}" || status=$?
[ "${status}" -ne 0 ] && [ "${status}" -lt 128 ] || { echo "start-up with a pipe: status ${status}" >&2; exit 1; }
grep -q "named pipe" "${work}/fifo.log" || grep -q "stopped during start-up" "${work}/fifo.log" ||
  { echo "no clear message for a pipe as secret file" >&2; cat "${work}/fifo.log" >&2; exit 1; }
echo "$(cat "${work}/fifo.log")"

echo "=== hide on a database that does not exist ==="
if "${build}/site/kelvrane-site" hide 1 --database "sqlite:${work}/none.db" 2>"${work}/hide.log"; then
  echo "hide succeeded without a database" >&2; exit 1
fi
[ ! -e "${work}/none.db" ] || { echo "hide created a database" >&2; exit 1; }
cat "${work}/hide.log"

echo "=== healthz on a full disk ==="
full="${work}/full"
mkdir -p "${full}"
if mount -t tmpfs -o size=1m tmpfs "${full}" 2>/dev/null; then
  mounted="${full}"
  port=$(free_port)
  "${build}/site/kelvrane-site" --listen "127.0.0.1:${port}" --database "sqlite:${full}/r.db" \
    --secret-file "${work}/full-secret" 2>>"${work}/full.log" &
  pids+=($!)
  wait_for "http://127.0.0.1:${port}/healthz"
  dd if=/dev/zero of="${full}/filler" bs=64k 2>/dev/null || true
  sleep 1.1  # the write check runs at most once a second
  status=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${port}/healthz")
  [ "${status}" = 503 ] || { echo "healthz on a full disk: ${status}" >&2; exit 1; }
  rm -f "${full}/filler"
  wait_for "http://127.0.0.1:${port}/healthz"
  kill -TERM "${pids[-1]}"; wait "${pids[-1]}"; unset 'pids[-1]'
  echo "503 while full, 200 again once there is room"
else
  echo "(no tmpfs can be mounted here: full-disk case skipped)"
fi

echo "=== Chromium confirms the program's submission through nginx and two sites ==="
# The nginx configuration of docs/site.md in front of two site processes on the
# PostgreSQL database; nginx runs in the foreground of its own process.
site_ports=()
for _ in 1 2; do
  port=$(free_port)
  "${build}/site/kelvrane-site" --listen "127.0.0.1:${port}" --database "${pg_url}" --secret-file "${secret}" \
    --trusted-proxy 127.0.0.1 2>>"${work}/site.log" &
  pids+=($!)
  site_ports+=("${port}")
  wait_for "http://127.0.0.1:${port}/healthz"
done
site_port=$(free_port); driver_port=$(free_port)
mkdir -p "${work}/nginx" && chmod 0777 "${work}/nginx"  # its workers may run as another user
sed -n '/^```nginx$/,/^```$/p' docs/site.md | sed '1d;$d' |
  sed -e "s/server 127.0.0.1:8081; server 127.0.0.1:8082;/server 127.0.0.1:${site_ports[0]}; server 127.0.0.1:${site_ports[1]};/" \
      -e "s/listen 80;/listen 127.0.0.1:${site_port};/" >"${work}/nginx/site.conf"
grep -q "127.0.0.1:${site_ports[1]}" "${work}/nginx/site.conf" || { echo "the nginx block of docs/site.md changed shape" >&2; exit 1; }
cat >"${work}/nginx/nginx.conf" <<NGINX
daemon off;
worker_processes 1;
pid ${work}/nginx/nginx.pid;
error_log ${work}/nginx/error.log;
events { worker_connections 256; }
http {
  access_log ${work}/nginx/access.log;
  client_body_temp_path ${work}/nginx/body;
  proxy_temp_path ${work}/nginx/proxy;
  fastcgi_temp_path ${work}/nginx/fastcgi;
  uwsgi_temp_path ${work}/nginx/uwsgi;
  scgi_temp_path ${work}/nginx/scgi;
  include ${work}/nginx/site.conf;
}
NGINX
nginx -e "${work}/nginx/error.log" -c "${work}/nginx/nginx.conf" &
pids+=($!)
wait_for "http://127.0.0.1:${site_port}/kelvrane/api/cpus"
chromedriver --port="${driver_port}" --allowed-ips=127.0.0.1 >"${work}/chromedriver.log" 2>&1 &
pids+=($!)
wait_for "http://127.0.0.1:${driver_port}/status"
handle="ブラウザ+テスト"
# The program's URL names the host it was built for; this site listens elsewhere.
url=$("${build}/cli/kelvrane-cli" --threads 1 --handle "${handle}" --print-url | grep '^http://' | tail -1 |
  sed -E "s#^http://[^/]+/#http://127.0.0.1:${site_port}/#")
echo "${url}"
mkdir -p docs
KELVRANE_TEST_WEBDRIVER="http://127.0.0.1:${driver_port}" KELVRANE_TEST_SUBMISSION_URL="${url}" \
KELVRANE_TEST_SITE="http://127.0.0.1:${site_port}" KELVRANE_TEST_HANDLE="${handle}" \
KELVRANE_SCREENSHOT_DIR="${root}/docs" \
  "${build}/tests/site/kelvrane_site_browser_test" --gtest_brief=1
echo "site tests passed"
