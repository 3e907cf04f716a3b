// The application's pages: home, the creation wizard and its end, the
// configuration overview, the form of one block, and the test runner.
import { BlockDef, blocks, findBlock } from "./blocks";
import { Json, frontendExecutionId, log, post, readBlock, validateBlock, writeBlock } from "./api";
import { BlockForm, summary } from "./forms";
import { t } from "./i18n";

export type Navigate = (path: string) => void;
type Obj = { [key: string]: Json };

function el<K extends keyof HTMLElementTagNameMap>(tag: K, attrs: Record<string, string> = {}, text?: string) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function button(text: string, onClick: () => void): HTMLButtonElement {
  const b = el("button", { type: "button" }, text);
  b.addEventListener("click", onClick);
  return b;
}

function banner(text: string, kind = "info"): HTMLElement {
  return el("div", { class: `banner ${kind}`, role: "status" }, text);
}

function failure(e: unknown): HTMLElement {
  const message = e instanceof Error ? e.message : String(e);
  log("error", "request failed", {}, e instanceof Error ? e : undefined);
  return banner(t("errors.request", { message }), "error");
}

export function home(main: HTMLElement, go: Navigate): void {
  main.append(el("h1", {}, t("pages.home.title")), el("p", {}, t("pages.home.intro")));
  main.append(
    button(t("pages.home.create"), () => go("/create")),
    button(t("pages.home.edit"), () => go("/edit")),
    button(t("pages.home.run"), () => go("/runTests")),
  );
}

export function create(main: HTMLElement, go: Navigate): void {
  const values: Obj[] = blocks.map((b): Obj => (b.blockId === "Args" ? { timeoutMultiplier: 1 } : {}));
  let step = 0;
  const show = (notice?: HTMLElement) => {
    main.replaceChildren(el("h1", {}, t("pages.create.title")));
    if (notice) main.append(notice);
    if (step < blocks.length) {
      const def = blocks[step];
      main.append(
        el("h2", {}, t("pages.create.step", { number: step + 1, count: blocks.length + 1, name: t(`blocks.${def.blockId}.title`) })),
      );
      const form = new BlockForm(def, values[step]);
      main.append(form.root);
      if (step > 0) main.append(button(t("pages.create.back"), () => (step--, show())));
      main.append(
        button(t("pages.create.next"), async () => {
          try {
            const v = await validateBlock(def, form.value);
            if (v.hasErrors) {
              form.showErrors(v.errors);
              main.insertBefore(banner(t("pages.create.fixErrors"), "error"), main.children[1]);
              return;
            }
            step++;
            show();
          } catch (e) {
            show(failure(e));
          }
        }),
      );
      return;
    }
    main.append(
      el("h2", {}, t("pages.create.step", { number: step + 1, count: blocks.length + 1, name: t("pages.create.review") })),
      el("p", {}, t("pages.create.reviewIntro")),
    );
    blocks.forEach((def, i) => main.append(summary(def, values[i])));
    main.append(
      button(t("pages.create.back"), () => (step--, show())),
      button(t("pages.create.submit"), async () => {
        try {
          await post("/api/config/clear");
          await Promise.all(blocks.map((def, i) => writeBlock(def, values[i])));
          go("/create/finish");
        } catch (e) {
          show(failure(e));
        }
      }),
    );
  };
  show();
}

export function finish(main: HTMLElement, go: Navigate): void {
  main.append(el("h1", {}, t("pages.finish.title")), el("p", {}, t("pages.finish.text")));
  main.append(button(t("pages.finish.run"), () => go("/runTests")));
}

export async function edit(main: HTMLElement, go: Navigate): Promise<void> {
  main.append(el("h1", {}, t("pages.edit.title")));
  const table = el("table", { class: "blocks" });
  main.append(table);
  for (const def of blocks) {
    const row = el("tr", { "data-block": `${def.namespace}/${def.blockId}` });
    row.append(el("td", {}, t(`blocks.${def.blockId}.title`)));
    const status = el("td", {}, t("common.loading"));
    row.append(status);
    const action = el("td");
    action.append(button(t("pages.edit.action"), () => go(`/edit/${def.namespace}/${def.blockId}`)));
    row.append(action);
    table.append(row);
  }
  await Promise.all(
    blocks.map(async (def, i) => {
      const status = table.rows[i].cells[1];
      try {
        const v = await validateBlock(def, await readBlock(def));
        status.textContent = v.hasErrors ? t("pages.edit.invalid") : t("pages.edit.valid");
        status.className = v.hasErrors ? "invalid" : "valid";
      } catch (e) {
        status.replaceChildren(failure(e));
      }
    }),
  );
}

export async function editBlock(main: HTMLElement, go: Navigate, def: BlockDef): Promise<void> {
  main.append(el("h1", {}, t(`blocks.${def.blockId}.title`)));
  let form: BlockForm;
  try {
    form = new BlockForm(def, (await readBlock(def)) as Obj);
  } catch (e) {
    main.append(failure(e));
    return;
  }
  const notice = el("div");
  main.append(notice, form.root);
  main.append(
    button(t("pages.edit.save"), async () => {
      try {
        await writeBlock(def, form.value);
        const v = await validateBlock(def, form.value);
        form.showErrors(v.errors);
        notice.replaceChildren(banner(v.hasErrors ? t("pages.edit.savedWithErrors") : t("pages.edit.saved")));
      } catch (e) {
        notice.replaceChildren(failure(e));
      }
    }),
    button(t("pages.edit.back"), () => go("/edit")),
  );
}

export function blockFromPath(path: string): BlockDef | undefined {
  const m = /^\/edit\/([^/]+)\/([^/]+)$/.exec(path);
  return m ? findBlock(decodeURIComponent(m[1]), decodeURIComponent(m[2])) : undefined;
}

export { frontendExecutionId };
