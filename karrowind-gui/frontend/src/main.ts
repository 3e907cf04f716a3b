// The single-page application: its own page paths, the installed suite
// check at load, and one log entry per page visit.
import { get, log } from "./api";
import { t } from "./i18n";
import { blockFromPath, create, edit, editBlock, finish, home } from "./pages";
import { runTests } from "./runner";

const knownSuites = ["Zlk"];

const app = document.getElementById("app") as HTMLElement;
const header = document.createElement("header");
const suiteNotice = document.createElement("div");
const main = document.createElement("main");
app.append(header, suiteNotice, main);

let leave: (() => void) | undefined;

function navigate(path: string): void {
  if (path !== location.pathname) history.pushState(null, "", path);
  render();
}

function link(text: string, path: string): HTMLAnchorElement {
  const a = document.createElement("a");
  a.href = path;
  a.textContent = text;
  a.addEventListener("click", (ev) => {
    ev.preventDefault();
    navigate(path);
  });
  return a;
}

function render(): void {
  leave?.();
  leave = undefined;
  main.replaceChildren();
  const path = location.pathname;
  log("info", "page visit", { page_id: path });
  const def = blockFromPath(path);
  if (path === "/") home(main, navigate);
  else if (path === "/create") create(main, navigate);
  else if (path === "/create/finish") finish(main, navigate);
  else if (path === "/edit") void edit(main, navigate);
  else if (def) void editBlock(main, navigate, def);
  else if (path === "/runTests") leave = runTests(main);
  else main.textContent = t("errors.notFound", { path });
}

const brand = document.createElement("strong");
brand.textContent = t("pages.home.title");
header.append(brand, link(t("common.home"), "/"), link(t("common.create"), "/create"), link(t("common.edit"), "/edit"),
  link(t("common.run"), "/runTests"));

window.addEventListener("popstate", render);
window.addEventListener("error", (ev) => log("error", "uncaught error", {}, ev.error instanceof Error ? ev.error : undefined));

get("/api/config/suiteInfo")
  .then((data) => {
    const suiteId = (data as { suiteId: string }).suiteId;
    if (!knownSuites.includes(suiteId)) {
      suiteNotice.className = "banner error";
      suiteNotice.textContent = t("errors.unknownSuite", { suiteId });
    }
  })
  .catch((e: Error) => {
    suiteNotice.className = "banner error";
    suiteNotice.textContent = e.message;
    log("error", "suite info failed", {}, e);
  });

render();
