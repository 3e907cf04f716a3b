// The test-runner page: the run's state over the websocket
// "/api/runTests/monitor" (reconnecting one second after it closes), the
// runner's output, and the start, stop and force-stop buttons.
import { log, post, frontendExecutionId } from "./api";
import { t } from "./i18n";

type State = "notStarted" | "running" | "stopping" | "stopped" | "finished" | "notConnected";

const uuidAfterExecutionId = /executionId=([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})/;

export function runTests(main: HTMLElement): () => void {
  let state: State = "notConnected";
  let socket: WebSocket | null = null;
  let retry: number | undefined;
  let closed = false;
  const seenIds = new Set<string>();

  const title = document.createElement("h1");
  title.textContent = t("pages.runTests.title");
  const status = document.createElement("div");
  status.setAttribute("role", "status");
  const notice = document.createElement("div");
  const start = document.createElement("button");
  const stop = document.createElement("button");
  const force = document.createElement("button");
  start.textContent = t("pages.runTests.start");
  stop.textContent = t("pages.runTests.stop");
  force.textContent = t("pages.runTests.forceStop");
  const heading = document.createElement("h2");
  heading.textContent = t("pages.runTests.console");
  const output = document.createElement("pre");
  output.className = "console";
  output.setAttribute("aria-label", t("pages.runTests.console"));
  const dialog = document.createElement("dialog");
  main.append(title, status, notice, start, stop, force, heading, output, dialog);

  const show = (s: State) => {
    state = s;
    status.className = `banner ${s}`;
    status.textContent = t(`pages.runTests.status.${s}`);
    start.disabled = !(s === "notStarted" || s === "stopped" || s === "finished");
    stop.disabled = s !== "running";
    force.disabled = !(s === "running" || s === "stopping");
  };

  const request = async (path: string, body?: { [k: string]: string }) => {
    notice.replaceChildren();
    try {
      await post(path, body);
    } catch (e) {
      const b = document.createElement("div");
      b.className = "banner error";
      b.textContent = t("errors.request", { message: e instanceof Error ? e.message : String(e) });
      notice.append(b);
      log("error", `${path} failed`, {}, e instanceof Error ? e : undefined);
    }
  };

  start.addEventListener("click", () => request("/api/runTests/start", { frontend_execution_id: frontendExecutionId }));
  stop.addEventListener("click", () => request("/api/runTests/stop"));
  force.addEventListener("click", () => {
    dialog.replaceChildren();
    const p = document.createElement("p");
    p.textContent = t("pages.runTests.forceStopPrompt");
    const word = document.createElement("input");
    word.type = "text";
    word.setAttribute("aria-label", t("pages.runTests.forceStopWord"));
    const confirm = document.createElement("button");
    confirm.textContent = t("pages.runTests.confirm");
    confirm.disabled = true;
    const cancel = document.createElement("button");
    cancel.textContent = t("pages.runTests.cancel");
    word.addEventListener("input", () => (confirm.disabled = word.value !== t("pages.runTests.forceStopWord")));
    cancel.addEventListener("click", () => dialog.close());
    confirm.addEventListener("click", async () => {
      dialog.close();
      // A run that is not stopping yet gets its interrupt first; the
      // second stop kills the runner.
      if (state === "running") await request("/api/runTests/stop");
      await request("/api/runTests/stop");
    });
    dialog.append(p, word, confirm, cancel);
    dialog.showModal();
  });

  const connect = () => {
    if (closed) return;
    const scheme = location.protocol === "http:" ? "ws:" : "wss:";
    socket = new WebSocket(`${scheme}//${location.host}/api/runTests/monitor`);
    socket.addEventListener("message", (ev) => {
      const m = JSON.parse(String(ev.data)) as { type: string; body: string };
      if (m.type === "status") show(m.body as State);
      if (m.type === "log") {
        output.textContent += m.body + "\n";
        output.scrollTop = output.scrollHeight;
        const id = uuidAfterExecutionId.exec(m.body)?.[1];
        if (id && !seenIds.has(id)) {
          seenIds.add(id);
          log("info", "runner execution id", { vyt_execution_id: id });
        }
      }
    });
    socket.addEventListener("close", () => {
      socket = null;
      show("notConnected");
      if (!closed) retry = window.setTimeout(connect, 1000);
    });
  };

  show("notConnected");
  connect();
  return () => {
    closed = true;
    window.clearTimeout(retry);
    socket?.close();
  };
}
