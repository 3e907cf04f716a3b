// Calls to the GUI server and the application's log entries, which go to
// "/api/metrics" with the page load's front-end execution id.
export const frontendExecutionId: string = crypto.randomUUID();

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export class RequestError extends Error {}

async function call(method: string, path: string, body?: Json): Promise<Json> {
  const res = await fetch(path, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let doc: Json = null;
  if (text) {
    try {
      doc = JSON.parse(text) as Json;
    } catch {
      throw new RequestError(text);
    }
  }
  if (!res.ok) {
    const err = doc && typeof doc === "object" && !Array.isArray(doc) ? doc["error"] : null;
    throw new RequestError(typeof err === "string" ? err : `${res.status}`);
  }
  const data = doc && typeof doc === "object" && !Array.isArray(doc) ? doc["data"] : null;
  return data ?? null;
}

export const get = (path: string) => call("GET", path);
export const post = (path: string, body?: Json) => call("POST", path, body);

export interface BlockRef {
  namespace: string;
  blockId: string;
}

export async function readBlock(b: BlockRef): Promise<Json> {
  const q = `namespace=${encodeURIComponent(b.namespace)}&blockId=${encodeURIComponent(b.blockId)}`;
  const data = (await get(`/api/config?${q}`)) as { block: Json };
  return data.block;
}

export async function validateBlock(b: BlockRef, block: Json): Promise<{ hasErrors: boolean; errors: Json }> {
  return (await post("/api/config/validate", { ...b, block })) as { hasErrors: boolean; errors: Json };
}

export async function writeBlock(b: BlockRef, block: Json): Promise<void> {
  await post("/api/config", { ...b, block });
}

// Sends one log entry; a failure to send it is dropped.
export function log(level: string, message: string, context: Record<string, Json> = {}, error?: Error): void {
  const entry: Json = {
    level,
    message,
    context: { ui_frontend_execution_id: frontendExecutionId, ...context },
    error: error
      ? { errorName: error.name, errorMessage: error.message, errorStackTrace: error.stack ?? "" }
      : { errorName: "", errorMessage: "", errorStackTrace: "" },
  };
  fetch("/api/metrics", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ log: entry }),
  }).catch(() => undefined);
}
