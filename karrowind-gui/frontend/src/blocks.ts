// The configuration blocks the application edits, in the wizard's order,
// and the fields of each form. Field keys are the form's JSON keys; the
// block's error record uses the same keys.
export type Field =
  | { kind: "text" | "bool" | "int" | "float" | "strings"; key: string }
  | { kind: "select"; key: string; options: string[] }
  | { kind: "group"; key: string; fields: Field[] }
  | { kind: "list"; key: string; fields: Field[]; messageKey?: string }
  | { kind: "message"; key: string };

export interface BlockDef {
  namespace: string;
  blockId: string;
  fields: Field[];
}

const text = (key: string): Field => ({ kind: "text", key });
const select = (key: string, options: string[]): Field => ({ kind: "select", key, options });
const yesNo = (key: string) => select(key, ["", "Yes", "No"]);

const tool = (key: string): Field => ({
  kind: "group",
  key,
  fields: [text("toolName"), text("toolVersion"), { kind: "message", key: "toolCommandsList" }, { kind: "strings", key: "toolCommands" }],
});

export const blocks: BlockDef[] = [
  {
    namespace: "Vyt",
    blockId: "Kez",
    fields: [text("region"), select("method", ["", "file", "environment"]), text("profile")],
  },
  {
    namespace: "Zlk",
    blockId: "devices",
    fields: [
      text("poolIdentifier"),
      text("poolSKU"),
      { kind: "bool", key: "connectivityWifiBox" },
      { kind: "bool", key: "connectivityCellularBox" },
      { kind: "bool", key: "connectivityBLEBox" },
      select("keyProvisioningMethod", ["", "Import", "Onboard", "Both", "No"]),
      select("pkcs11Method", ["", "ECC", "RSA", "Both"]),
      {
        kind: "list",
        key: "deviceConfigs",
        messageKey: "deviceConfigsList",
        fields: [
          text("deviceId"),
          text("serialPort"),
          { kind: "list", key: "identifiers", messageKey: "identifiersList", fields: [text("identifierKey"), text("identifierValue")] },
          text("publicKeyAsciiHexFilePath"),
          text("publicDeviceCertificateTrinq"),
          text("secureElementSerialNumber"),
          yesNo("preProvisioned"),
          yesNo("pkcs11JITPCodeVerifyRootCertSupport"),
        ],
      },
    ],
  },
  {
    namespace: "Zlk",
    blockId: "Repo",
    fields: [
      text("sourcePath"),
      text("testParamConfigPath"),
      text("testExecutionConfigPath"),
      text("zelkosVersion"),
      tool("buildTool"),
      tool("flashTool"),
      { kind: "int", key: "testStartDelay" },
    ],
  },
  {
    namespace: "Zlk",
    blockId: "pkcsEcho",
    fields: [
      text("devicePublicKeyLabel"),
      text("devicePrivateKeyLabel"),
      text("deviceCertificateLabel"),
      { kind: "message", key: "onboardImportError" },
      text("preProvisionedECPublicKeyLabel"),
      text("preProvisionedECPrivateKeyLabel"),
      text("preProvisionedECCerticiateLabel"),
      { kind: "message", key: "preECError" },
      text("preProvisionedRSAPublicKeyLabel"),
      text("preProvisionedRSAPrivateKeyLabel"),
      text("preProvisionedRSACerticiateLabel"),
      { kind: "message", key: "preRSAError" },
      text("codeVerifyLabel"),
      text("jitpCertLabel"),
      text("rootCertLabel"),
      select("keyGenerationMethod", ["", "EC", "RSA"]),
      { kind: "int", key: "serverPort" },
    ],
  },
  {
    namespace: "Zlk",
    blockId: "ota",
    fields: [
      { kind: "bool", key: "skipOTATests" },
      select("dataPlaneProtocol", ["", "HTTP", "MQTT"]),
      text("otaFirmwarePath"),
      text("deviceFirmwarePath"),
      text("otaPalCertificatePath"),
      {
        kind: "group",
        key: "codeSigning",
        fields: [
          select("signingMethod", ["", "Kez", "Custom"]),
          select("hashingAlgorithm", ["", "SHA1", "SHA256"]),
          select("signingAlgorithm", ["", "RSA", "ECDSA"]),
          yesNo("compileSignerCert"),
          text("trustedSignerCertTrinq"),
          text("untrustedSignerCertTrinq"),
          select("signerPlatform", ["", "ZorvaneZelkos-Default", "ZorvaneZelkos-TI-CC3220SF"]),
          text("trustedSignerCertPath"),
          text("signingCommands"),
          text("signerCertFilename"),
        ],
      },
    ],
  },
  {
    namespace: "Vyt",
    blockId: "Args",
    fields: [
      { kind: "bool", key: "stopOnFirstFailure" },
      { kind: "float", key: "timeoutMultiplier" },
      { kind: "bool", key: "runSpecificGroups" },
      text("testGroupsToRun"),
      { kind: "bool", key: "runSpecificCases" },
      text("testCasesToRun"),
      { kind: "bool", key: "skipSpecificGroups" },
      text("testGroupsToSkip"),
    ],
  },
];

export function findBlock(namespace: string, blockId: string): BlockDef | undefined {
  return blocks.find((b) => b.namespace === namespace && b.blockId === blockId);
}
