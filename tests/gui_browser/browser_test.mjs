// Drives the GUI's pages in headless Chromium as a user would. Scenario
// "main": create a configuration with the wizard, see it on the edit page,
// edit one block, run the example suite and stop it, then watch the page
// lose the GUI and reconnect to a new one. Scenario "force": force-stop a
// runner that ignores interrupts. Prints one line per step; exits 1 on the
// first failure.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(path.join(process.env.FRONTEND_DIR, "package.json"));
const { chromium } = require("playwright-core");

const env = process.env;
const url = env.GUI_URL;
const shots = env.SCREENSHOT_DIR;
mkdirSync(shots, { recursive: true });
const profile = mkdtempSync(path.join(tmpdir(), "gui-browser-"));
const timeout = 60000;

// A fresh profile folder for each run.
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync"],
});
let restarted = null;
let failed = false;
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(timeout);
  const step = async (name) => {
    await page.screenshot({ path: path.join(shots, `${env.SCENARIO}-${name}.png`), fullPage: true });
    console.log(`step ok: ${name}`);
  };
  const status = () => page.locator("main [role=status]").first();
  const label = (text) => page.getByLabel(text, { exact: true });

  if (env.SCENARIO === "main") {
    await page.goto(url);
    await page.getByRole("heading", { name: "Qorin Vytrig" }).waitFor();
    await step("home");

    await page.getByRole("button", { name: "Create a new configuration" }).click();
    await label("Region").fill("us-west-2");
    await label("Credentials method").selectOption("environment");
    await page.getByRole("button", { name: "Next" }).click();

    await label("Device pool id").fill("gui-pool");
    // Validation answers before going on.
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByText("Correct the marked fields before going on.").waitFor();
    await step("wizard-device-errors");
    await label("Device SKU").fill("gui-board");
    await label("Key provisioning method").selectOption("Onboard");
    await label("PKCS #11 method").selectOption("ECC");
    await page.getByRole("button", { name: "Add: Devices" }).click();
    await label("Device id").fill("board-1");
    await label("Serial port").fill(env.SERIAL_PORT);
    await label("Public key file (ASCII hex)").fill(env.SOURCE_DIR);
    await page.getByRole("button", { name: "Next" }).click();

    await label("Source folder").fill(env.SOURCE_DIR);
    await label("Test parameter configuration file").fill("{{testData.sourcePath}}/params.h");
    await label("Test execution configuration file").fill("{{testData.sourcePath}}/exec.h");
    await label("Zelkos version").fill("202210.00");
    for (const tool of ["Build tool", "Flash tool"]) {
      const group = page.getByRole("group", { name: tool });
      await group.getByLabel("Name", { exact: true }).fill(`${tool} name`);
      await group.getByRole("button", { name: "Add: Commands" }).click();
      await group.getByLabel("Commands 1", { exact: true }).fill("true");
    }
    await page.getByRole("button", { name: "Next" }).click();

    await label("Device public key label").fill("pub");
    await label("Device private key label").fill("priv");
    await label("Device certificate label").fill("cert");
    await label("Echo server key generation method").selectOption("EC");
    await page.getByRole("button", { name: "Next" }).click();

    await label("Skip the over-the-air update tests").check();
    await page.getByRole("button", { name: "Next" }).click();

    await label("Time-out multiplier").fill("1");
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByText("Step 7 of 7: Review").waitFor();
    await step("wizard-review");
    await page.getByRole("button", { name: "Create configuration" }).click();
    await page.getByRole("heading", { name: "Configuration created" }).waitFor();
    await step("create-finish");

    await page.getByRole("link", { name: "Edit" }).click();
    const rows = page.locator("table.blocks tr");
    await page.waitForFunction(() => [...document.querySelectorAll("table.blocks tr td:nth-child(2)")]
      .every((td) => td.textContent === "Valid" || td.textContent === "Has errors"));
    for (const [block, want] of [["Vyt/Kez", "Valid"], ["Zlk/devices", "Valid"], ["Zlk/Repo", "Valid"],
                                 ["Zlk/pkcsEcho", "Valid"], ["Zlk/ota", "Valid"], ["Vyt/Args", "Valid"]]) {
      const got = await page.locator(`tr[data-block="${block}"] td`).nth(1).textContent();
      if (got !== want) throw new Error(`${block} shows "${got}", want "${want}"`);
    }
    if ((await rows.count()) !== 6) throw new Error("the edit page lists six blocks");
    await step("edit");

    await page.locator('tr[data-block="Vyt/Kez"]').getByRole("button", { name: "Edit" }).click();
    await label("Region").waitFor();
    if ((await label("Region").inputValue()) !== "us-west-2") throw new Error("the Kez block did not read back");
    await label("Region").fill("");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("Saved. The block still has errors.").waitFor();
    await page.getByText("Value cannot be empty.").waitFor();
    await label("Region").fill("eu-central-1");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByText("Saved.", { exact: true }).waitFor();
    await step("edit-block");

    await page.getByRole("link", { name: "Run tests" }).click();
    await status().filter({ hasText: "Tests have not been started" }).waitFor();
    await step("run-not-started");
    await page.getByRole("button", { name: "Start tests" }).click();
    await status().filter({ hasText: "Tests are running" }).waitFor();
    const output = page.getByLabel("Runner output");
    await output.filter({ hasText: /\S/ }).waitFor();
    await step("run-running");
    await page.getByRole("button", { name: "Stop tests", exact: true }).click();
    await status().filter({ hasText: /Tests (are stopping|were stopped|finished running)/ }).waitFor();
    await status().filter({ hasText: /Tests (were stopped|finished running)/ }).waitFor();
    await step("run-stopped");
    console.log(`log lines: ${(await output.textContent()).split("\n").filter((l) => l).length}`);

    // The GUI goes away: the page says so, then finds the new one.
    process.kill(Number(env.GUI_PID), "SIGTERM");
    await status().filter({ hasText: "Not connected to the Vyt GUI. Trying to connect..." }).waitFor();
    await step("run-not-connected");
    restarted = spawn(env.GUI_BIN, ["--port", String(new URL(url).port)], { stdio: "ignore" });
    await status().filter({ hasText: /Tests have not been started/ }).waitFor();
    await step("run-reconnected");
  } else if (env.SCENARIO === "force") {
    await page.goto(url);
    await page.getByRole("link", { name: "Run tests" }).click();
    await page.getByRole("button", { name: "Start tests" }).click();
    await status().filter({ hasText: "Tests are running" }).waitFor();
    await page.getByLabel("Runner output").filter({ hasText: "ignoring interrupts" }).waitFor();
    await page.getByRole("button", { name: "Force stop tests" }).click();
    const confirm = page.getByRole("button", { name: "Confirm" });
    await page.getByLabel("force stop").fill("force sto");
    if (!(await confirm.isDisabled())) throw new Error("confirm is enabled before the words are typed");
    await page.getByLabel("force stop").fill("force stop");
    await step("force-confirm");
    await confirm.click();
    await status().filter({ hasText: "Tests were stopped" }).waitFor();
    await step("force-stopped");
  }
} catch (e) {
  failed = true;
  console.log(`FAILED: ${e.message}`);
} finally {
  await browser.close();
  if (restarted) {
    restarted.kill("SIGTERM");
    await new Promise((resolve) => restarted.once("exit", resolve));
  }
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
