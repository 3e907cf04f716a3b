// Renders a block's form from its field list, keeps the form's JSON value
// up to date as the user types, and shows the messages of the block's
// error record beside the fields they judge.
import { BlockDef, Field } from "./blocks";
import { Json } from "./api";
import { t } from "./i18n";

type Obj = { [key: string]: Json };

function el<K extends keyof HTMLElementTagNameMap>(tag: K, attrs: Record<string, string> = {}, text?: string) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function asObj(v: Json | undefined): Obj {
  return v && typeof v === "object" && !Array.isArray(v) ? (v as Obj) : {};
}

export class BlockForm {
  readonly root = el("div", { class: "block-form" });
  private errors: Obj = {};

  constructor(private readonly def: BlockDef, public value: Obj) {
    this.render();
  }

  showErrors(errors: Json): void {
    this.errors = asObj(errors);
    this.render();
  }

  private label(key: string): string {
    return t(`blocks.${this.def.blockId}.${key}`);
  }

  private render(): void {
    this.root.replaceChildren(this.fields(this.def.fields, this.value, this.errors));
  }

  private message(text: Json | undefined): HTMLElement | null {
    if (typeof text !== "string" || text === "") return null;
    return el("div", { class: "message", role: "alert" }, text);
  }

  private fields(fields: Field[], value: Obj, errors: Obj): DocumentFragment {
    const out = document.createDocumentFragment();
    for (const f of fields) {
      if (f.kind === "message") {
        const m = this.message(errors[f.key]);
        if (m) out.append(m);
        continue;
      }
      if (f.kind === "group") {
        const set = el("fieldset");
        set.append(el("legend", {}, this.label(f.key)));
        if (!value[f.key] || typeof value[f.key] !== "object") value[f.key] = {};
        set.append(this.fields(f.fields, asObj(value[f.key]), asObj(errors[f.key])));
        out.append(set);
        continue;
      }
      if (f.kind === "list") {
        out.append(this.list(f, value, errors));
        continue;
      }
      if (f.kind === "strings") {
        out.append(this.strings(f.key, value, errors));
        continue;
      }
      out.append(this.input(f, value));
      const m = this.message(errors[f.key]);
      if (m) out.append(m);
    }
    return out;
  }

  private input(f: Field, value: Obj): HTMLElement {
    const label = el("label");
    label.append(el("span", {}, this.label(f.key)));
    const current = value[f.key];
    let input: HTMLInputElement | HTMLSelectElement;
    if (f.kind === "select") {
      const s = el("select");
      for (const o of f.options) s.append(el("option", { value: o }, o === "" ? t("common.none") : o));
      s.value = typeof current === "string" ? current : "";
      s.addEventListener("change", () => (value[f.key] = s.value));
      input = s;
    } else if (f.kind === "bool") {
      const c = el("input", { type: "checkbox" });
      c.checked = current === true;
      c.addEventListener("change", () => (value[f.key] = c.checked));
      input = c;
    } else if (f.kind === "int" || f.kind === "float") {
      const n = el("input", { type: "number", step: f.kind === "int" ? "1" : "any" });
      n.value = typeof current === "number" ? String(current) : "";
      n.addEventListener("input", () => (value[f.key] = n.value === "" ? (f.kind === "int" ? null : 0) : Number(n.value)));
      input = n;
    } else {
      const s = el("input", { type: "text" });
      s.value = typeof current === "string" ? current : "";
      s.addEventListener("input", () => (value[f.key] = s.value));
      input = s;
    }
    input.setAttribute("name", f.key);
    // The label's text alone names the field (a select's value would join it).
    input.setAttribute("aria-label", this.label(f.key));
    label.append(input);
    return label;
  }

  private strings(key: string, value: Obj, errors: Obj): HTMLElement {
    const set = el("fieldset");
    set.append(el("legend", {}, this.label(key)));
    const items = Array.isArray(value[key]) ? (value[key] as Json[]) : [];
    value[key] = items;
    const messages = Array.isArray(errors[key]) ? (errors[key] as Json[]) : [];
    items.forEach((item, i) => {
      const row = el("label");
      row.append(el("span", {}, `${this.label(key)} ${i + 1}`));
      const s = el("input", { type: "text", name: `${key}.${i}`, "aria-label": `${this.label(key)} ${i + 1}` });
      s.value = typeof item === "string" ? item : "";
      s.addEventListener("input", () => (items[i] = s.value));
      row.append(s);
      const remove = el("button", { type: "button" }, t("common.remove"));
      remove.addEventListener("click", () => {
        items.splice(i, 1);
        this.render();
      });
      row.append(remove);
      set.append(row);
      const m = this.message(messages[i]);
      if (m) set.append(m);
    });
    const add = el("button", { type: "button" }, `${t("common.add")}: ${this.label(key)}`);
    add.addEventListener("click", () => {
      items.push("");
      this.render();
    });
    set.append(add);
    return set;
  }

  private list(f: Extract<Field, { kind: "list" }>, value: Obj, errors: Obj): HTMLElement {
    const set = el("fieldset");
    set.append(el("legend", {}, this.label(f.key)));
    if (f.messageKey) {
      const m = this.message(errors[f.messageKey]);
      if (m) set.append(m);
    }
    const items = Array.isArray(value[f.key]) ? (value[f.key] as Json[]) : [];
    value[f.key] = items;
    const itemErrors = Array.isArray(errors[f.key]) ? (errors[f.key] as Json[]) : [];
    items.forEach((item, i) => {
      const inner = el("fieldset");
      inner.append(el("legend", {}, `${this.label(f.key)} ${i + 1}`));
      if (!item || typeof item !== "object") items[i] = {};
      inner.append(this.fields(f.fields, asObj(items[i]), asObj(itemErrors[i])));
      const remove = el("button", { type: "button" }, t("common.remove"));
      remove.addEventListener("click", () => {
        items.splice(i, 1);
        this.render();
      });
      inner.append(remove);
      set.append(inner);
    });
    const add = el("button", { type: "button" }, `${t("common.add")}: ${this.label(f.key)}`);
    add.addEventListener("click", () => {
      items.push({});
      this.render();
    });
    set.append(add);
    return set;
  }
}

// A read-only summary of a form's values for the review step.
export function summary(def: BlockDef, value: Json): HTMLElement {
  const pre = el("pre", { class: "summary" });
  pre.textContent = JSON.stringify(value, null, 2);
  const box = el("section");
  box.append(el("h3", {}, t(`blocks.${def.blockId}.title`)), pre);
  return box;
}
